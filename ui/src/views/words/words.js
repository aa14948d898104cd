// The list of words to replace (part of the settings: it follows undo and redo).
import { buildElement } from '../../widgets/dom.js';
import { state } from '../../app/state.js';
import { update } from '../../app/render.js';
import { setView } from '../../app/navigation.js';
import { translate } from '../../i18n/index.js';
import { icon } from '../../widgets/icons.js';
import { snapshotNow, snapshotLater } from '../../undo/history.js';
import { newWordRow, duplicateReplacements } from './words_logic.js';

function addRow() {
  const words = state.config.words;
  update(() => {
    words.push(newWordRow(words));
    snapshotNow();
  });
  const id = `word-${words.length - 1}`;
  requestAnimationFrame(() => document.getElementById(id)?.focus());
}

function removeRow(index) {
  update(() => {
    state.config.words.splice(index, 1);
    snapshotNow();
  });
}

// The rows whose replacement another word holds, told before the run: each
// such field is marked, and a note under the rows names the replacements.
function duplicatesNote(words) {
  const duplicates = duplicateReplacements(words);
  const names = [...new Set([...duplicates].map((i) => words[i].replacement))];
  return { duplicates, text: names.length > 0 ? translate('words.duplicate', { list: names.join(', ') }) : '' };
}

// Typing renders nothing (the field keeps its caret): the marks of duplicates
// are set on the page as they change.
function refreshDuplicates() {
  const { duplicates, text } = duplicatesNote(state.config.words);
  state.config.words.forEach((_, index) => {
    const input = document.getElementById(`replacement-${index}`);
    if (!input) return;
    if (duplicates.has(index)) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  });
  const note = document.getElementById('words-duplicates');
  if (!note) return;
  note.hidden = text === '';
  note.querySelector('span').textContent = text;
}

function wordRow(rule, index, duplicates) {
  // Typing stores the value without a render, so the field keeps its caret.
  const bind = (key) => (event) => {
    const row = state.config.words[index];
    if (!row) return;
    row[key] = event.target.value;
    snapshotLater();
    refreshDuplicates();
  };
  return buildElement(
    'div',
    { class: 'row word-row' },
    buildElement('input', {
      type: 'text',
      id: `word-${index}`,
      class: 'word-input',
      spellcheck: false,
      placeholder: translate('words.wordPlaceholder'),
      value: rule.word ?? '',
      oninput: bind('word'),
    }),
    icon('arrowRight'),
    buildElement('input', {
      type: 'text',
      id: `replacement-${index}`,
      class: 'replacement-input',
      spellcheck: false,
      placeholder: translate('words.replacementPlaceholder'),
      value: rule.replacement ?? '',
      'aria-invalid': duplicates.has(index) ? 'true' : null,
      oninput: bind('replacement'),
    }),
    buildElement('button', { class: 'icon-btn', title: translate('words.remove'), onclick: () => removeRow(index) }, icon('trash')),
  );
}

export function renderWordsView() {
  const words = state.config.words;
  const { duplicates, text: duplicateText } = duplicatesNote(words);
  return buildElement(
    'section',
    { class: 'view view-narrow', id: 'view-words' },
    buildElement(
      'div',
      { class: 'view-head' },
      buildElement('h1', {}, translate('words.title')),
      buildElement('p', { class: 'help' }, translate('words.help')),
    ),
    buildElement(
      'section',
      { class: 'card' },
      buildElement(
        'div',
        { class: 'card-body stack' },
        words.length > 0
          ? buildElement('div', { class: 'stack word-rows' }, words.map((rule, index) => wordRow(rule, index, duplicates)))
          : buildElement('p', { class: 'muted empty' }, translate('words.empty')),
        buildElement(
          'div',
          { class: 'alert warn', id: 'words-duplicates', role: 'status', hidden: duplicateText === '' },
          icon('alert'),
          buildElement('span', {}, duplicateText),
        ),
        buildElement('div', { class: 'row' }, buildElement('button', { class: 'btn', id: 'word-add', onclick: addRow }, icon('plus'), translate('words.add'))),
        buildElement(
          'label',
          { class: 'check-field' },
          buildElement('input', {
            type: 'checkbox',
            id: 'words-ignore-case',
            checked: state.config.wordsIgnoreCase === true,
            onchange: (event) => {
              state.config.wordsIgnoreCase = event.target.checked;
              snapshotNow();
            },
          }),
          buildElement('span', {}, translate('words.ignoreCase'), buildElement('span', { class: 'help' }, translate('words.ignoreCaseHelp'))),
        ),
        buildElement('p', { class: 'muted' }, translate('words.note')),
        buildElement('div', { class: 'alert ok' }, icon('check'), buildElement('span', {}, translate('words.autosaved'))),
        buildElement(
          'div',
          { class: 'row words-foot' },
          buildElement('button', { class: 'btn primary', id: 'words-back', onclick: () => setView('anonymize') }, icon('arrowLeft'), translate('words.back')),
        ),
      ),
    ),
  );
}
