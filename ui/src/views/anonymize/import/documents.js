// The list of loaded documents: opening, pasting, selecting and removing. The
// menu, the drop handler and the views reach these through the actions
// `open`, `paste` and `openPaths`.
import { state } from '../../../app/state.js';
import { api } from '../../../host/page_bridge.js';
import { update } from '../../../app/render.js';
import { enterStep } from '../../../app/navigation.js';
import { registerAction, runAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { buildElement } from '../../../widgets/dom.js';
import { translate, plural, labelled, formatSize } from '../../../i18n/index.js';
import { showToast, showError } from '../../../widgets/toasts.js';
import { openModal } from '../../../widgets/dialogs.js';
import { icon } from '../../../widgets/icons.js';
import { isolate } from '../../../text/bidi.js';
import { pastedName } from './paste_name.js';
import { refusalMessage } from './refusal_message.js';
import { dataFilters } from '../../common/file_filters.js';
import { READ_ONLY_FROM, answerFigures, pastedAnswer } from '../../common/long_text.js';
import { TextView, TEXT_BOX } from '../../../widgets/text_view.js';

export function activeDoc() {
  return state.docs.find((doc) => doc.id === state.activeId) ?? null;
}

function clearPreview() {
  state.preview = null;
  state.jsonFields = null;
}

export async function openDialog() {
  let paths;
  try {
    paths = await api.pickFiles(translate('import.openTitle'), dataFilters(), true);
  } catch (error) {
    showError(error);
    return;
  }
  await openPaths(paths ?? []);
}

export async function openPaths(paths) {
  if (!Array.isArray(paths) || paths.length === 0) return;
  let reply;
  try {
    reply = await api.openFiles(paths);
  } catch (error) {
    showError(error);
    return;
  }
  for (const [name, error] of reply?.errors ?? []) {
    showToast(labelled(isolate(name), refusalMessage(error)), 'error', 8000);
  }
  const docs = reply?.docs ?? [];
  for (const doc of docs) {
    if (doc.repaired > 0) showToast(plural('import.repaired', doc.repaired, { name: isolate(doc.name) }), 'warn', 12000);
    if (doc.normalized) showToast(translate('import.normalized', { name: isolate(doc.name) }), 'info', 10000);
  }
  if (docs.length > 0) {
    state.docs.push(...docs);
    state.activeId = docs[0].id;
    clearPreview();
    showToast(plural('import.added', docs.length), 'ok');
    if (state.view !== 'anonymize' || state.step === 3) enterStep(1);
  }
  update();
}

// The paste dialog: resolves with the text as typed, or null. A long paste
// is held as it is and shown read-only, drawn in part: in the text area it
// would be laid out whole, seconds for megabytes.
function askPastedText() {
  return new Promise((resolve) => {
    let given = null;
    let long = null;
    const area = buildElement('textarea', {
      id: 'paste-text',
      class: 'mono',
      rows: 14,
      spellcheck: false,
      placeholder: translate('import.pastePlaceholder'),
      onpaste: (event) => {
        const pasted = event.clipboardData?.getData('text/plain') ?? '';
        const text = pasted.length < READ_ONLY_FROM ? null : pastedAnswer(area.value, area.selectionStart, area.selectionEnd, pasted);
        if (text === null) return;
        event.preventDefault();
        holdLong(text);
      },
    });
    const view = buildElement(TEXT_BOX, {
      id: 'paste-long',
      class: 'reid-output paste-long',
      role: 'textbox',
      'aria-readonly': 'true',
      'aria-multiline': 'true',
      'aria-label': translate('import.pasteTitle'),
      'aria-describedby': 'paste-long-note',
      tabIndex: 0,
      hidden: true,
    });
    const textView = new TextView(view);
    const figures = buildElement('span', {});
    const note = buildElement(
      'div',
      { class: 'alert info paste-long-note', id: 'paste-long-note', hidden: true },
      icon('info'),
      buildElement(
        'div',
        { class: 'stack' },
        figures,
        buildElement('div', { class: 'row' }, buildElement('button', { type: 'button', class: 'btn small ghost', id: 'paste-long-clear', onclick: () => clearLong() }, icon('x'), translate('import.longTextClear'))),
      ),
    );
    function holdLong(text) {
      long = text;
      const { bytes, lines } = answerFigures(text);
      figures.textContent = plural('import.longText', lines, { size: formatSize(bytes) });
      area.value = '';
      area.hidden = true;
      note.hidden = false;
      view.hidden = false;
      textView.show(text);
      view.focus();
    }
    function clearLong() {
      long = null;
      textView.show('');
      view.hidden = true;
      note.hidden = true;
      area.hidden = false;
      area.focus();
    }
    openModal({
      title: translate('import.pasteTitle'),
      wide: true,
      body: [buildElement('p', { class: 'help' }, translate('import.pasteHelp')), note, view, area],
      actions: [
        { label: translate('common.cancel'), kind: 'ghost' },
        {
          label: translate('common.ok'),
          kind: 'primary',
          handler: () => {
            const text = long ?? area.value;
            if (text.trim() === '') return false;
            given = text;
            return true;
          },
        },
      ],
      onClose: () => resolve(given),
    });
  });
}

export async function pasteDialog() {
  const text = await askPastedText();
  if (text === null) return;
  let doc;
  try {
    doc = await api.loadText(text, pastedName(translate('import.pastedName'), state.docs));
  } catch (error) {
    showError(error);
    return;
  }
  state.docs.push(doc);
  state.activeId = doc.id;
  clearPreview();
  update(() => enterStep(1));
}

export function selectDocument(id) {
  if (id === state.activeId || !state.docs.some((doc) => doc.id === id)) return;
  state.activeId = id;
  update(clearPreview);
  if (state.view === 'anonymize' && state.step === 2) runAction(ACTION.loadPreview);
}

export async function removeDocument(id) {
  try {
    await api.closeDoc(id);
  } catch (error) {
    showError(error);
    return;
  }
  state.docs = state.docs.filter((doc) => doc.id !== id);
  state.results = state.results.filter((result) => result.docId !== id);
  if (state.activeId === id || !state.docs.some((doc) => doc.id === state.activeId)) {
    state.activeId = state.docs[0]?.id ?? null;
    clearPreview();
  }
  update();
}

registerAction(ACTION.open, openDialog);
registerAction(ACTION.paste, pasteDialog);
registerAction(ACTION.openPaths, openPaths);
