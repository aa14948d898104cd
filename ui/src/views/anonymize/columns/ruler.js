// The ruler of fixed-width limits over the first lines of the document: a click
// sets or removes a limit, the arrows move the selected one, Delete removes it.
import { buildElement } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { update } from '../../../app/render.js';
import { translate, plural } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { snapshotNow } from '../../../undo/history.js';
import { schedulePreview } from './preview_loader.js';
import { rulerLines, rulerWidth, scaleLine, clickPosition, clickLimit, moveLimit, removeLimit } from './ruler_logic.js';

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
  for (const mark of ruler.querySelectorAll('.ruler-mark')) mark.style.left = `${Number(mark.dataset.p) * charWidth}px`;
}

function apply(positions, { refocus = false } = {}) {
  const separator = state.config.split.separator;
  update(() => {
    if (separator.kind === 'fixed') separator.positions = positions;
    snapshotNow();
  });
  if (refocus) document.getElementById('ruler')?.focus();
  schedulePreview(150);
}

export function columnRuler(rawLines) {
  const lines = rulerLines(rawLines);
  const w = rulerWidth(lines);
  const positions = limits();
  if (!positions.includes(state.rulerLimit)) state.rulerLimit = null;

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
        const change = clickLimit(limits(), clickPosition(x, charWidth, w));
        if (!change) return;
        state.rulerLimit = change.selected;
        apply(change.positions);
      },
      onkeydown: (event) => {
        const current = limits();
        if (state.rulerLimit === null || !current.includes(state.rulerLimit)) return;
        let change;
        if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
          change = moveLimit(current, state.rulerLimit, event.key === 'ArrowLeft' ? -1 : 1, w);
        } else if (event.key === 'Delete' || event.key === 'Backspace') {
          change = removeLimit(current, state.rulerLimit);
        } else {
          return;
        }
        event.preventDefault();
        state.rulerLimit = change.selected;
        apply(change.positions, { refocus: true });
      },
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
