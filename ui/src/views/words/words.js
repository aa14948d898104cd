// The list of words to replace (part of the settings: it follows undo and redo).
import { buildElement } from '../../widgets/dom.js';
import { state } from '../../app/state.js';
import { update } from '../../app/render.js';
import { setView } from '../../app/navigation.js';
import { translate } from '../../i18n/index.js';
import { icon } from '../../widgets/icons.js';
import { snapshotNow, snapshotLater } from '../../undo/history.js';
import { newWordRow } from './words_logic.js';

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

function wordRow(rule, index) {
  // Typing stores the value without a render, so the field keeps its caret.
  const bind = (key) => (event) => {
    const row = state.config.words[index];
    if (!row) return;
    row[key] = event.target.value;
    snapshotLater();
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
      oninput: bind('replacement'),
    }),
    buildElement('button', { class: 'icon-btn', title: translate('words.remove'), onclick: () => removeRow(index) }, icon('trash')),
  );
}

export function renderWordsView() {
  const words = state.config.words;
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
          ? buildElement('div', { class: 'stack word-rows' }, words.map(wordRow))
          : buildElement('p', { class: 'muted empty' }, translate('words.empty')),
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
