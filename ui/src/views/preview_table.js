// The preview table of step 2 and the JSON fields card, each column or field
// with its mode editor.
import { buildElement } from '../core/dom.js';
import { state } from '../core/state.js';
import { render } from '../core/render.js';
import { translate, plural, formatNumber } from '../i18n/index.js';
import { icon } from '../ui/icons.js';
import { snapshotNow } from '../ui/history.js';
import { modeEditor } from './mode_editor.js';
import { previewWidth, withColumnRule, withJsonRule, jsonFieldName } from './columns_logic.js';

// The shown name of a column: its header cell, else "Column n".
export function columnName(header, index) {
  const cell = header?.[index];
  return cell ? cell : translate('columns.colN', { n: index + 1 });
}

function cellClass(rule, extra) {
  return [rule ? 'sel' : '', rule?.mode.type === 'delete' ? 'deleted' : '', extra].filter(Boolean).join(' ') || null;
}

export function previewCard(preview) {
  const width = previewWidth(preview);
  const header = preview.header ?? null;
  const rules = new Map(state.config.columns.map((rule) => [rule.index, rule]));
  const heads = [];
  for (let index = 0; index < width; index += 1) {
    const rule = rules.get(index);
    const name = columnName(header, index);
    const headerCell = header ? (header[index] ?? null) : null;
    heads.push(
      buildElement(
        'th',
        { class: cellClass(rule, 'col-head') },
        buildElement('div', { class: 'col-name', title: name }, name),
        modeEditor({
          mode: rule?.mode ?? null,
          name: headerCell,
          index,
          hint: preview.hints?.[index] ?? null,
          samples: preview.rows.map((row) => row.cells[index] ?? ''),
          idBase: `col-${index}`,
          onChange: (mode) => {
            state.config.columns = withColumnRule(state.config.columns, index, headerCell, mode);
            snapshotNow();
            render();
          },
        }),
      ),
    );
  }
  const body = preview.rows.map((row) => {
    const cells = [];
    for (let index = 0; index < width; index += 1) {
      const missing = index >= row.cells.length;
      cells.push(buildElement('td', { class: cellClass(rules.get(index), missing ? 'missing' : '') }, missing ? '' : row.cells[index]));
    }
    return buildElement(
      'tr',
      row.irregular
        ? { class: 'irregular', title: translate('columns.irregularRow', { n: row.cells.length, m: preview.ncols }) }
        : {},
      buildElement('td', { class: 'ln' }, row.irregular ? icon('alert') : null, String(row.lineNo)),
      cells,
    );
  });
  return buildElement(
    'section',
    { class: 'card preview-card' },
    buildElement(
      'div',
      { class: 'card-head' },
      icon('table'),
      buildElement('h3', {}, translate('columns.previewTitle')),
      buildElement('span', { class: 'muted' }, plural('columns.previewCount', preview.rows.length)),
    ),
    buildElement(
      'div',
      { class: 'table-scroll' },
      buildElement(
        'table',
        { class: 'data-table preview-table' },
        buildElement('thead', {}, buildElement('tr', {}, buildElement('th', { class: 'ln' }, '#'), heads)),
        buildElement('tbody', {}, body),
      ),
    ),
  );
}

export function jsonFieldsCard(fields) {
  const rules = new Map(state.config.jsonRules.map((rule) => [rule.path, rule]));
  const rows = fields.map((fieldInfo, position) => {
    const rule = rules.get(fieldInfo.path);
    return buildElement(
      'tr',
      { class: rule ? 'sel' : null },
      buildElement('td', { class: 'mono json-path' }, fieldInfo.path),
      buildElement('td', { class: 'json-samples' }, (fieldInfo.samples ?? []).join(' · ')),
      buildElement('td', { class: 'json-count' }, formatNumber(fieldInfo.count)),
      buildElement(
        'td',
        {},
        modeEditor({
          mode: rule?.mode ?? null,
          name: jsonFieldName(fieldInfo.path),
          index: position,
          hint: { mac: !!fieldInfo.mac, ip: !!fieldInfo.ip },
          samples: fieldInfo.samples ?? [],
          idBase: `field-${position}`,
          onChange: (mode) => {
            state.config.jsonRules = withJsonRule(state.config.jsonRules, fieldInfo.path, mode);
            snapshotNow();
            render();
          },
        }),
      ),
    );
  });
  return buildElement(
    'section',
    { class: 'card json-card' },
    buildElement(
      'div',
      { class: 'card-head' },
      icon('profile'),
      buildElement('h3', {}, translate('json.title')),
      buildElement('span', { class: 'muted' }, plural('json.count', fields.length)),
    ),
    buildElement('p', { class: 'help' }, translate('json.help')),
    buildElement(
      'div',
      { class: 'table-scroll' },
      buildElement(
        'table',
        { class: 'data-table json-table' },
        buildElement(
          'thead',
          {},
          buildElement(
            'tr',
            {},
            ['json.field', 'json.samples', 'json.occurrences', 'json.mode'].map((key) => buildElement('th', {}, translate(key))),
          ),
        ),
        buildElement('tbody', {}, rows),
      ),
    ),
  );
}
