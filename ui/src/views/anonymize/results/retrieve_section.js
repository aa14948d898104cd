// The section of a result card that takes the result out: columns, header,
// output format, then save or copy.
import { buildElement as el } from '../../../widgets/dom.js';
import { update } from '../../../app/render.js';
import { icon } from '../../../widgets/icons.js';
import { translate } from '../../../i18n/index.js';
import { columnInfo, outputFormat, setOutputFormat } from './result_columns.js';
import { saveResult, copyResult } from './result_export.js';
import { OUTPUT_FORMATS } from './results_logic.js';

const FORMAT_ICONS = { csv: 'file', excel: 'table', markdown: 'words' };

function button(kind, iconName, label, onclick, disabled, title) {
  return el(
    'button',
    { type: 'button', class: kind ? `btn ${kind}` : 'btn', onclick, disabled, title: disabled ? title : null },
    icon(iconName),
    el('span', {}, label),
  );
}

function withoutColumns(result, pending, message) {
  return el(
    'div',
    { class: 'retrieve stack' },
    el('h3', { class: 'retrieve-title' }, translate('retrieve.title')),
    el('p', { class: 'help muted' }, translate('retrieve.json')),
    el(
      'div',
      { class: 'row retrieve-actions' },
      button('primary', 'save', translate('retrieve.saveJson'), () => saveResult(result), !!pending, message),
      button('', 'copy', translate('export.copy'), () => copyResult(result, 'csv'), !!pending, message),
    ),
  );
}

function columnChips(info, pending) {
  if (!info.sel) return el('div', { class: 'row column-chips' }, el('span', { class: 'spinner' }));
  const chips = info.columns.names.map((name, index) => {
    const label = name === '' ? translate('columns.colN', { n: index + 1 }) : name;
    const on = info.sel.columns[index];
    return el(
      'label',
      { class: on ? 'chip on' : 'chip', title: label },
      el('input', {
        type: 'checkbox',
        checked: on,
        disabled: !!pending,
        onchange: () => {
          update(() => {
            info.sel.columns[index] = !info.sel.columns[index];
          });
        },
      }),
      el('span', {}, label),
    );
  });
  return el('div', { class: 'row column-chips' }, chips);
}

function headerBox(info, pending) {
  const known = !!info.sel;
  const hasHeader = known && info.columns.hasHeader !== false;
  const noHeader = known && !hasHeader ? translate('retrieve.noHeader') : null;
  return el(
    'label',
    { class: 'retrieve-header', title: noHeader },
    el('input', {
      type: 'checkbox',
      checked: known && hasHeader && info.sel.header,
      disabled: !!pending || !hasHeader,
      onchange: (event) => {
        update(() => {
          info.sel.header = event.target.checked;
        });
      },
    }),
    el('span', {}, translate('retrieve.header'), noHeader ? el('span', { class: 'help muted' }, noHeader) : null),
  );
}

function formatChoices(resultId) {
  const preferred = outputFormat();
  const choices = OUTPUT_FORMATS.map((format) =>
    el(
      'label',
      { class: format === preferred ? 'format-choice on' : 'format-choice' },
      el('input', {
        type: 'radio',
        name: `format-${resultId}`,
        value: format,
        checked: format === preferred,
        onchange: () => {
          update(() => setOutputFormat(format));
        },
      }),
      icon(FORMAT_ICONS[format]),
      el(
        'span',
        { class: 'stack' },
        el('b', {}, translate(`retrieve.format_${format}`)),
        el('span', { class: 'help muted' }, translate(`retrieve.formatHelp_${format}`)),
      ),
    ),
  );
  return el('div', { class: 'format-choices', role: 'radiogroup', 'aria-label': translate('retrieve.format') }, choices);
}

// The section of one result; `pending` the name of its pending decision (or
// null) and `message` that decision's message.
export function renderRetrieveSection(result, pending, message) {
  const info = columnInfo(result.resultId);
  if (info.columns === null) return withoutColumns(result, pending, message);

  const known = !!info.sel;
  const blocked = !!pending || !known;
  const allOn = known && info.sel.columns.every(Boolean);
  const toggleAll = known
    ? el(
        'button',
        {
          type: 'button',
          class: 'btn ghost small',
          disabled: !!pending,
          onclick: () => {
            update(() => {
              info.sel.columns = info.sel.columns.map(() => !allOn);
            });
          },
        },
        translate(allOn ? 'retrieve.none' : 'retrieve.all'),
      )
    : null;

  const format = outputFormat();
  const actions =
    format === 'csv'
      ? [
          button('primary', 'save', translate('retrieve.save'), () => saveResult(result), blocked, message),
          button('', 'copy', translate('export.copy'), () => copyResult(result, 'csv'), blocked, message),
        ]
      : [button('primary', 'copy', translate(`retrieve.copy_${format}`), () => copyResult(result, format), blocked, message)];

  return el(
    'div',
    { class: 'retrieve stack' },
    el('div', { class: 'row retrieve-head' }, el('h3', { class: 'retrieve-title' }, translate('retrieve.title')), toggleAll),
    columnChips(info, pending),
    headerBox(info, pending),
    formatChoices(result.resultId),
    pending ? el('p', { class: 'alert warn' }, icon('alert'), el('span', {}, message)) : null,
    el('div', { class: 'row retrieve-actions' }, actions),
    el('p', { class: 'help muted' }, translate('retrieve.free')),
  );
}
