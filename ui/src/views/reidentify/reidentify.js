// Restoring the real values in an assistant's answer.
// The answer and the restored text hold real personal data: they are only
// ever put into text areas and text nodes, never parsed as markup.
import { buildElement } from '../../widgets/dom.js';
import { state } from '../../app/state.js';
import { update } from '../../app/render.js';
import { frame, kept } from '../../app/keep.js';
import { runAction } from '../../app/actions.js';
import { ACTION } from '../../app/action_names.js';
import { api } from '../../host/page_bridge.js';
import { copyWithFallback, webViewCopy } from '../../host/clipboard.js';
import { translate, plural, formatSize } from '../../i18n/index.js';
import { icon } from '../../widgets/icons.js';
import { showToast, showError, showReadError } from '../../widgets/toasts.js';
import { isolated } from '../../text/bidi.js';
import { TextView, TEXT_BOX } from '../../widgets/text_view.js';
import { isBlank } from '../common/blank_text.js';
import {
  restorationFrom,
  unknownChips,
  nearChips,
  ambiguousChips,
  sharedChips,
  RESTORED_FILE_NAME,
  READ_ONLY_FROM,
  answerFigures,
  pastedAnswer,
} from './reid_logic.js';
import { dataFilters } from '../common/file_filters.js';

// Not page state but a request count: it grows with every restore and import;
// a reply that arrives after the answer was replaced by an import belongs to
// the old answer and is dropped.
let generation = 0;

// Not page state but DOM nodes: the text boxes are kept across renders,
// and what the user types stays in the answer box until it is needed: an
// answer can be megabytes, and copying it on each key or each render would make typing cost its length.
// `shown` is the text each box was last given. A long answer opened or pasted
// is shown read-only in `answer` (drawn in part), the text area left empty,
// until the user asks to edit it.
const boxes = {
  input: null, inputShown: null, typed: false,
  answer: null, answerView: null, answerShown: null, edited: false,
  output: null, outputView: null, outputShown: null,
};

// Not page state but the view's choice of box for the answer: the long answer
// shown in the box drawn in part with its figures ({text, bytes, lines,
// editing}), or null when the answer is in the text area. It holds only while
// the answer is that text; `editing` when the user asked to edit it there.
let readOnly = null;

const longAnswer = (text) => (text.length >= READ_ONLY_FROM ? { text, ...answerFigures(text) } : null);
const shownReadOnly = () => (readOnly !== null && readOnly.text === state.reidInput ? readOnly : null);

// The answer is given anew: what the text area holds is no longer known,
// so that the next render writes it.
function answerReplaced() {
  boxes.typed = false;
  boxes.inputShown = null;
}

// The answer as typed, read from its box only when something needs it.
function currentAnswer() {
  if (boxes.edited) {
    // Typed into the long answer's box: it stays the box of the answer.
    const text = boxes.answerView.text;
    boxes.edited = false;
    state.reidInput = text;
    readOnly = { text, ...answerFigures(text), editing: true };
    boxes.answerShown = text;
  }
  if (boxes.typed) {
    state.reidInput = boxes.input.value;
    boxes.inputShown = state.reidInput;
    boxes.typed = false;
  }
  return state.reidInput;
}

async function restore() {
  const input = currentAnswer();
  if (isBlank(input)) {
    showToast(translate('reid.emptyInput'), 'warn');
    return;
  }
  if (!(state.table?.count > 0)) {
    showToast(translate('reid.noTable'), 'warn', 7000);
    return;
  }
  const mine = ++generation;
  try {
    const reply = await api.reidentify(input);
    if (mine !== generation) return;
    update(() => {
      state.reid = restorationFrom(input, reply);
    });
  } catch (error) {
    showError(error);
  }
}

async function importAnswer() {
  try {
    const paths = await api.pickFiles(translate('reid.openTitle'), dataFilters(), false);
    const path = Array.isArray(paths) ? paths[0] : null;
    if (!path) return;
    const text = await api.readTextFile(path);
    const answer = typeof text === 'string' ? text : '';
    generation += 1;
    update(() => {
      state.reidInput = answer;
      answerReplaced();
      readOnly = longAnswer(answer);
      state.reid = null;
    });
  } catch (error) {
    showReadError(error, 'reid.fileTooBig');
  }
}

async function copyRestored() {
  const reid = state.reid;
  if (!reid) return;
  try {
    // The core copies the text it holds; only the web view's copy needs the page's.
    const copied = await copyWithFallback(() => api.copyRestored(reid.restoredId), () => webViewCopy(reid.output));
    // The restored text holds the real values: its message never invites a
    // paste into the conversation.
    if (copied) showToast(translate('reid.copied'), 'ok');
    else showError({ code: 'clipboard', detail: '' });
  } catch (error) {
    showError(error);
  }
}

async function saveRestored() {
  const reid = state.reid;
  if (!reid) return;
  try {
    const path = await api.pickSave(translate('reid.saveTitle'), RESTORED_FILE_NAME, dataFilters());
    if (!path) return;
    await api.saveRestored(path, reid.restoredId);
    showToast(translate('reid.saved'), 'ok');
  } catch (error) {
    showError(error);
  }
}

function tableStatus() {
  const count = state.table?.count ?? 0;
  const open = buildElement(
    'button',
    { class: 'btn small ghost', id: 'reid-open-table', onclick: () => runAction(ACTION.import_table) },
    translate('reid.openTable'),
  );
  if (count > 0) {
    return buildElement('div', { class: 'pill ok reid-status' }, icon('lock'), buildElement('span', {}, plural('table.count', count)), open);
  }
  return buildElement(
    'div',
    { class: 'pill warn empty reid-status' },
    icon('alert'),
    buildElement('span', {}, translate('reid.noTableShort')),
    open,
  );
}

// A long paste goes to the read-only box: in the text area it would be laid
// out whole, as a long file would.
function onPaste(event) {
  const box = event.currentTarget;
  const pasted = event.clipboardData?.getData('text/plain') ?? '';
  const answer = pasted.length < READ_ONLY_FROM ? null : pastedAnswer(box.value, box.selectionStart, box.selectionEnd, pasted);
  if (answer === null) return;
  event.preventDefault();
  update(() => {
    state.reidInput = answer;
    answerReplaced();
    readOnly = longAnswer(answer);
  });
  boxes.answer.focus();
}

// The long answer made editable where it is: a text area would lay all of
// it out, seconds for megabytes.
function editLongAnswer() {
  const long = shownReadOnly();
  if (!long) return;
  update(() => {
    readOnly = { ...long, editing: true };
  });
  boxes.answerView.caretTo(0);
}

// Into the text area after all, at the user's asking: an empty answer to type
// or paste another.
function editAnswer(text) {
  update(() => {
    state.reidInput = text;
    answerReplaced();
    readOnly = null;
  });
  boxes.input.focus();
  boxes.input.setSelectionRange(0, 0);
  boxes.input.scrollTop = 0;
}

function answerBox(long) {
  const placeholder = translate('reid.placeholder');
  // The text area holds nothing while the answer is shown read-only.
  const text = long ? '' : state.reidInput;
  if (boxes.input) {
    // Even an unchanged placeholder set again has the box laid out again, text and all.
    if (boxes.input.placeholder !== placeholder) boxes.input.placeholder = placeholder;
    if (boxes.input.hidden !== Boolean(long)) boxes.input.hidden = Boolean(long);
    if (!boxes.typed && boxes.inputShown !== text) {
      boxes.input.value = text;
      boxes.inputShown = text;
    }
    return kept(boxes.input);
  }
  boxes.inputShown = text;
  boxes.input = buildElement('textarea', {
    class: 'reid-text',
    id: 'reid-input',
    spellcheck: false,
    placeholder,
    hidden: Boolean(long),
    value: text,
    oninput: () => {
      boxes.typed = true;
    },
    onpaste: onPaste,
  });
  return boxes.input;
}

// The long answer, read-only and drawn in part; hidden and empty otherwise.
function longAnswerBox(long) {
  const text = long ? long.text : '';
  if (boxes.answer) {
    relabel(boxes.answer, 'reid.inputTitle', 'reid.placeholder');
    // Shown before it is filled, so that it is drawn at its own size.
    if (boxes.answer.hidden !== !long) boxes.answer.hidden = !long;
    if (boxes.answerShown !== text) {
      boxes.answerView.show(text);
      boxes.answerShown = text;
      boxes.edited = false;
    }
    editable(Boolean(long?.editing));
    return kept(boxes.answer);
  }
  boxes.answerShown = text;
  boxes.answer = readOnlyBox('reid-answer', 'reid.inputTitle', 'reid.placeholder');
  boxes.answer.setAttribute('aria-describedby', 'reid-long');
  boxes.answer.hidden = !long;
  boxes.answerView = new TextView(boxes.answer);
  boxes.answerView.show(text);
  editable(Boolean(long?.editing));
  return boxes.answer;
}

function editable(on) {
  if (boxes.answerView.editable === on) return;
  boxes.answerView.edit(on, () => {
    boxes.edited = true;
  });
}

// What the read-only box holds, and the two ways into the text area.
function longAnswerNote(long) {
  return buildElement(
    'div',
    { class: 'alert info reid-long', id: 'reid-long' },
    icon('info'),
    buildElement(
      'div',
      { class: 'stack' },
      buildElement('span', {}, plural(long.editing ? 'reid.longAnswerEditing' : 'reid.longAnswer', long.lines, { size: formatSize(long.bytes) })),
      buildElement(
        'div',
        { class: 'row' },
        long.editing
          ? null
          : buildElement('button', { class: 'btn small', id: 'reid-edit', onclick: editLongAnswer }, translate('reid.editAnswer')),
        buildElement('button', { class: 'btn small ghost', id: 'reid-clear', onclick: () => editAnswer('') }, icon('x'), translate('reid.clearAnswer')),
      ),
    ),
  );
}

function outputBox(reid) {
  if (boxes.output) {
    relabel(boxes.output, 'reid.outputTitle', 'reid.outputPlaceholder');
    if (boxes.outputShown !== reid) {
      boxes.outputView.show(reid?.output ?? '');
      boxes.outputShown = reid;
    }
    return kept(boxes.output);
  }
  boxes.outputShown = reid;
  boxes.output = readOnlyBox('reid-output', 'reid.outputTitle', 'reid.outputPlaceholder');
  boxes.outputView = new TextView(boxes.output);
  boxes.outputView.show(reid?.output ?? '');
  return boxes.output;
}

function answerCard() {
  const long = shownReadOnly();
  return frame(buildElement(
    'section',
    { class: 'card' },
    buildElement(
      'div',
      { class: 'card-head' },
      buildElement('h2', {}, translate('reid.inputTitle')),
      buildElement('button', { class: 'btn small ghost', id: 'reid-import', onclick: importAnswer }, icon('folder'), translate('reid.importFile')),
    ),
    frame(buildElement(
      'div',
      { class: 'card-body stack' },
      long && longAnswerNote(long),
      longAnswerBox(long),
      answerBox(long),
      buildElement(
        'div',
        { class: 'row reid-actions' },
        buildElement('button', { class: 'btn primary', id: 'reid-run', onclick: restore }, icon('undo'), translate('reid.run')),
      ),
    )),
  ));
}

function reportBox(id, message, chips) {
  return buildElement(
    'div',
    { class: 'alert warn reid-report', id },
    icon('alert'),
    buildElement(
      'div',
      {},
      buildElement('div', {}, message),
      buildElement(
        'div',
        { class: 'reid-chips' },
        chips.map((pieces) => buildElement('span', { class: 'chip' }, pieces.map((p, i) => (i % 2 === 0 ? isolated(p) : p)))),
      ),
    ),
  );
}

function outcome(reid) {
  return [
    buildElement('div', { class: 'alert ok', id: 'reid-replaced' }, icon('check'), buildElement('span', {}, plural('reid.replaced', reid.replaced))),
    reid.unknown.length > 0 && reportBox('reid-unknown', plural('reid.unknown', reid.unknown.length), unknownChips(reid)),
    reid.near.length > 0 && reportBox('reid-near', plural('reid.near', reid.near.length), nearChips(reid)),
    reid.shared?.length > 0 && reportBox('reid-shared', plural('reid.shared', reid.shared.length), sharedChips(reid)),
    reid.ambiguous.length > 0 && reportBox('reid-ambiguous', plural('reid.ambiguous', reid.ambiguous.length), ambiguousChips(reid)),
  ];
}

// A read-only text box: the restored text, or a long answer. Not a text area:
// a run of the text that holds a direction control (an original with U+202E)
// is set apart in a <bdi> so that it cannot reorder the rest of its line; the
// box's value is still the exact text. Only the part in sight is laid out
// (widgets/text_view.js).
function readOnlyBox(id, labelKey, placeholderKey) {
  return buildElement(TEXT_BOX, {
    class: 'reid-text reid-output',
    id,
    role: 'textbox',
    'aria-readonly': 'true',
    'aria-multiline': 'true',
    'aria-label': translate(labelKey),
    'data-placeholder': translate(placeholderKey),
    tabIndex: 0,
    spellcheck: false,
  });
}

// The texts of a kept read-only box, in the current language.
function relabel(box, labelKey, placeholderKey) {
  const placeholder = translate(placeholderKey);
  const label = translate(labelKey);
  if (box.dataset.placeholder !== placeholder) box.dataset.placeholder = placeholder;
  if (box.getAttribute('aria-label') !== label) box.setAttribute('aria-label', label);
}

function resultCard() {
  const reid = state.reid;
  return frame(buildElement(
    'section',
    { class: 'card' },
    buildElement(
      'div',
      { class: 'card-head' },
      buildElement('h2', {}, translate('reid.outputTitle')),
      buildElement(
        'div',
        { class: 'row spacer' },
        buildElement('button', { class: 'btn small', id: 'reid-copy', disabled: !reid, onclick: copyRestored }, icon('copy'), translate('export.copy')),
        buildElement('button', { class: 'btn small', id: 'reid-save', disabled: !reid, onclick: saveRestored }, icon('save'), translate('export.save')),
      ),
    ),
    frame(buildElement('div', { class: 'card-body stack' }, outputBox(reid), reid && outcome(reid))),
  ));
}

export function renderReidentifyView() {
  // The frames let the two text boxes stay in the page across renders.
  return frame(buildElement(
    'section',
    { class: 'view', id: 'view-reidentify' },
    buildElement(
      'div',
      { class: 'view-head' },
      buildElement('h1', {}, translate('reid.title')),
      buildElement('p', { class: 'help' }, translate('reid.help')),
      tableStatus(),
    ),
    frame(buildElement('div', { class: 'reid-cards' }, answerCard(), resultCard())),
  ));
}
