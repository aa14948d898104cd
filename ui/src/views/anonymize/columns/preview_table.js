// The preview table of step 2, each column with its mode editor.
//
// The table is the costly part of the step: it is kept across renders while
// the preview and the language stay the same, and a change of rules rebuilds
// only the heads of the columns whose mode changed and marks their cells
// again. A wide record shows its first columns, and more as the table is
// scrolled to its right end, so that what is drawn follows what is seen.
import { buildElement } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { update } from '../../../app/render.js';
import { kept } from '../../../app/keep.js';
import { translate, plural, language } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { snapshotNow } from '../../../undo/history.js';
import { modeEditor } from './mode_editor.js';
import { isolate } from '../../../text/bidi.js';
import { previewWidth, withColumnRule, COLUMN_BATCH } from './columns_logic.js';

// More columns come when the right end is this close (px).
const NEAR_END = 600;

// The shown name of a column: its header cell, else "Column n".
export function columnName(header, index) {
  const cell = header?.[index];
  return cell ? cell : translate('columns.colN', { n: index + 1 });
}

function cellClass(rule, extra) {
  return [rule ? 'sel' : '', rule?.mode.type === 'delete' ? 'deleted' : '', extra].filter(Boolean).join(' ') || null;
}

const columnRules = () => new Map(state.config.columns.map((rule) => [rule.index, rule]));

function headCell(preview, index, rule) {
  const header = preview.header ?? null;
  const name = columnName(header, index);
  const headerCell = header ? (header[index] ?? null) : null;
  return buildElement(
    'th',
    { class: cellClass(rule, 'col-head') },
    buildElement('div', { class: 'col-name', title: name }, name),
    modeEditor({
      mode: rule?.mode ?? null,
      name: headerCell,
      label: headerCell ? translate('modes.columnMode', { name: isolate(headerCell) }) : translate('modes.columnModeN', { n: index + 1 }),
      index,
      hint: preview.hints?.[index] ?? null,
      samples: preview.rows.map((row) => row.cells[index] ?? ''),
      idBase: `col-${index}`,
      onChange: (mode) => {
        update(() => {
          state.config.columns = withColumnRule(state.config.columns, index, headerCell, mode);
          snapshotNow();
        });
      },
    }),
  );
}

function bodyCell(row, index, rule) {
  const missing = index >= row.cells.length;
  return buildElement('td', { class: cellClass(rule, missing ? 'missing' : '') }, missing ? '' : row.cells[index]);
}

// Not page state but DOM nodes kept across renders: the table last built: { preview, lang, width, card, scroller, headRow,
// rowElements, heads, modes (the mode each head shows, null for none), cells }.
let shown = null;

// Draws the columns from those shown up to `upTo`.
function addColumns(table, upTo, rules) {
  const { preview, headRow, rowElements, heads, modes, cells } = table;
  const from = heads.length;
  if (upTo <= from) return;
  const newHeads = [];
  for (let index = from; index < upTo; index += 1) {
    const rule = rules.get(index);
    modes.push(rule?.mode ?? null);
    newHeads.push(headCell(preview, index, rule));
  }
  heads.push(...newHeads);
  headRow.append(...newHeads);
  preview.rows.forEach((row, r) => {
    const line = [];
    for (let index = from; index < upTo; index += 1) line.push(bodyCell(row, index, rules.get(index)));
    cells[r].push(...line);
    rowElements[r].append(...line);
  });
}

function nearRightEnd(scroller) {
  return scroller.scrollLeft + scroller.clientWidth >= scroller.scrollWidth - NEAR_END;
}

function buildTable(preview, rules) {
  const headRow = buildElement('tr', {}, buildElement('th', { class: 'ln' }, '#'));
  const rowElements = preview.rows.map((row) =>
    buildElement(
      'tr',
      row.irregular
        ? { class: 'irregular', title: translate('columns.irregularRow', { n: row.cells.length, m: preview.ncols }) }
        : {},
      buildElement('td', { class: 'ln' }, row.irregular ? icon('alert') : null, String(row.lineNo)),
    ),
  );
  const table = {
    preview,
    lang: language(),
    width: previewWidth(preview),
    headRow,
    rowElements,
    heads: [],
    modes: [],
    cells: preview.rows.map(() => []),
  };
  addColumns(table, Math.min(table.width, COLUMN_BATCH), rules);
  table.scroller = buildElement(
    'div',
    {
      class: 'table-scroll',
      onscroll: () => {
        if (table.heads.length < table.width && nearRightEnd(table.scroller)) {
          addColumns(table, Math.min(table.width, table.heads.length + COLUMN_BATCH), columnRules());
        }
      },
    },
    buildElement(
      'table',
      { class: 'data-table preview-table' },
      buildElement('thead', {}, headRow),
      buildElement('tbody', {}, rowElements),
    ),
  );
  table.card = buildElement(
    'section',
    { class: 'card preview-card' },
    buildElement(
      'div',
      { class: 'card-head' },
      icon('table'),
      buildElement('h3', {}, translate('columns.previewTitle')),
      buildElement('span', { class: 'muted' }, plural('columns.previewCount', preview.rows.length)),
    ),
    table.scroller,
  );
  return table;
}

// A mode is compared by identity: an edit in place is the editor's own
// business, and a mode that went through the history is a new object.
function updateTable(table, rules) {
  const { preview, heads, modes, cells } = table;
  for (let index = 0; index < heads.length; index += 1) {
    const rule = rules.get(index);
    const mode = rule?.mode ?? null;
    if (mode === modes[index]) continue;
    const head = headCell(preview, index, rule);
    heads[index].replaceWith(head);
    heads[index] = head;
    modes[index] = mode;
    cells.forEach((line, r) => {
      const className = cellClass(rule, index >= preview.rows[r].cells.length ? 'missing' : '');
      if (className) line[index].className = className;
      else line[index].removeAttribute('class');
    });
  }
}

export function previewCard(preview) {
  const rules = columnRules();
  if (shown && shown.preview === preview && shown.lang === language()) {
    updateTable(shown, rules);
    return kept(shown.card);
  }
  shown = buildTable(preview, rules);
  return shown.card;
}
