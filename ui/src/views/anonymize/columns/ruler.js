// The ruler of fixed-width limits over the first lines of the document: a click
// sets or removes a limit, the arrows move the selected one, Delete removes it.
// From the keyboard, a caret between two characters goes with the arrows and
// Enter sets a limit there (or removes the one there), which the arrows then
// move until Escape lets go of it. The ruler is a slider of the caret for a
// screen reader, and a polite status line says what each key did.
import { buildElement } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { update } from '../../../app/render.js';
import { translate, plural } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { announce } from '../../../widgets/announce.js';
import { snapshotNow } from '../../../undo/history.js';
import { schedulePreview } from './preview_loader.js';
import { rulerLines, rulerWidth, scaleLine, clickPosition, clickLimit, moveLimit, removeLimit, moveCaret, caretKey } from './ruler_logic.js';

// A measure of the page's font, not state: the width of one character.
let charWidth = 0;

function limits() {
  const separator = state.config.split.separator;
  return separator.kind === 'fixed' ? [...separator.positions] : [];
}

function measure(probe) {
  const width = probe?.getBoundingClientRect().width ?? 0;
  if (width > 0) charWidth = width / 100;
  return charWidth;
}

function placeMarks(ruler) {
  for (const mark of ruler.querySelectorAll('.ruler-mark, .ruler-caret')) mark.style.left = `${Number(mark.dataset.p) * charWidth}px`;
}

function apply(positions, { refocus = false, saying = '' } = {}) {
  const separator = state.config.split.separator;
  update(() => {
    if (separator.kind === 'fixed') separator.positions = positions;
    snapshotNow();
  });
  if (refocus) document.getElementById('ruler')?.focus();
  announce(saying);
  schedulePreview(150);
}

function caretText(positions, caret) {
  return translate(positions.includes(caret) ? 'fixed.caretOnLimit' : 'fixed.caret', { n: caret });
}

// The words for a change of the limits made from the keyboard.
function changeText(before, change) {
  if (change.positions.length < before.length) return translate('fixed.removed');
  if (change.selected !== null && !before.includes(change.selected)) {
    return translate(change.positions.length > before.length ? 'fixed.placed' : 'fixed.moved', { n: change.selected });
  }
  return '';
}

function onRulerKey(event, w) {
  const current = limits();
  const selected = state.rulerLimit !== null && current.includes(state.rulerLimit) ? state.rulerLimit : null;
  let change;
  if (selected !== null && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
    change = moveLimit(current, selected, event.key === 'ArrowLeft' ? -1 : 1, w);
  } else if (selected !== null && (event.key === 'Delete' || event.key === 'Backspace')) {
    change = removeLimit(current, selected);
  } else if (selected !== null && event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    update(() => {
      state.rulerLimit = null;
      state.rulerCaret = selected;
    });
    announce(translate('fixed.released', { n: selected }));
    return;
  } else {
    const step = caretKey(current, state.rulerCaret, event.key, event.shiftKey, w);
    if (!step) return;
    event.preventDefault();
    if (!step.change) {
      update(() => {
        state.rulerCaret = step.caret;
      });
      document.querySelector('#ruler .ruler-caret')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      return;
    }
    change = step.change;
  }
  event.preventDefault();
  const saying = changeText(current, change);
  state.rulerLimit = change.selected;
  if (change.selected !== null) state.rulerCaret = change.selected;
  apply(change.positions, { refocus: true, saying });
}

export function columnRuler(rawLines) {
  const lines = rulerLines(rawLines);
  const w = rulerWidth(lines);
  const positions = limits();
  if (!positions.includes(state.rulerLimit)) state.rulerLimit = null;
  const caret = moveCaret(state.rulerCaret, 0, w);

  const probe = buildElement('span', { class: 'ruler-probe', 'aria-hidden': 'true' }, '0'.repeat(100));
  const text = buildElement('div', { class: 'ruler-text' }, lines.map((line) => buildElement('div', { class: 'ruler-line' }, line || ' ')));
  const marks = positions.map((p) =>
    buildElement('div', {
      class: p === state.rulerLimit ? 'ruler-mark selected' : 'ruler-mark',
      'data-p': p,
      title: translate('fixed.position', { n: p }),
    }),
  );
  const body = buildElement(
    'div',
    { class: 'ruler-body' },
    buildElement('div', { class: 'ruler-scale' }, scaleLine(w)),
    text,
    marks,
    buildElement('div', { class: 'ruler-caret', 'data-p': caret, 'aria-hidden': 'true' }),
    probe,
  );
  const ruler = buildElement(
    'div',
    {
      id: 'ruler',
      class: 'ruler mono',
      tabIndex: 0,
      title: translate('fixed.title'),
      onclick: (event) => {
        if (!(charWidth > 0)) measure(probe);
        const x = event.clientX - text.getBoundingClientRect().left;
        const p = clickPosition(x, charWidth, w);
        const change = clickLimit(limits(), p);
        if (!change) return;
        state.rulerLimit = change.selected;
        state.rulerCaret = p;
        apply(change.positions);
      },
      onkeydown: (event) => onRulerKey(event, w),
      role: 'slider',
      'aria-label': translate('fixed.heading'),
      'aria-describedby': 'ruler-keys',
      'aria-valuemin': 1,
      'aria-valuemax': w,
      'aria-valuenow': caret,
      'aria-valuetext': caretText(positions, caret),
    },
    body,
  );
  // The marks need the font's character width, known once the ruler is laid out.
  requestAnimationFrame(() => {
    if (!ruler.isConnected) return;
    measure(probe);
    placeMarks(ruler);
  });
  if (charWidth > 0) placeMarks(ruler);

  return buildElement(
    'section',
    { class: 'card ruler-card' },
    buildElement(
      'div',
      { class: 'card-head' },
      icon('ruler'),
      buildElement('h3', {}, translate('fixed.heading')),
      buildElement('span', { class: 'muted' }, plural('fixed.count', positions.length)),
    ),
    buildElement(
      'div',
      { class: 'card-body stack' },
      buildElement('p', { class: 'help' }, translate('fixed.help')),
      buildElement('p', { class: 'help muted', id: 'ruler-keys' }, translate('fixed.keys')),
      buildElement('div', { class: 'ruler-scroll' }, ruler),
      positions.length > 0
        ? buildElement(
            'div',
            { class: 'row' },
            buildElement(
              'button',
              {
                type: 'button',
                class: 'btn ghost small',
                onclick: () => {
                  state.rulerLimit = null;
                  apply([]);
                },
              },
              icon('trash'),
              translate('fixed.clear'),
            ),
          )
        : null,
    ),
  );
}
