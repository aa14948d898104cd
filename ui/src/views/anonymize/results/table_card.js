// The mapping table's card in step 3: its size, the warning to keep it
// private, and its actions.
import { buildElement as el } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { icon } from '../../../widgets/icons.js';
import { translate, plural } from '../../../i18n/index.js';
import { saveTable, newProject } from './table_actions.js';
import { openTableViewer } from './table_viewer.js';

function button(kind, iconName, label, onclick, disabled) {
  return el('button', { type: 'button', class: `btn ${kind}`.trim(), onclick, disabled }, icon(iconName), el('span', {}, label));
}

export function renderTableCard() {
  const empty = state.table.count === 0;
  return el(
    'section',
    { class: 'card table-card' },
    el(
      'div',
      { class: 'card-head' },
      icon('lock'),
      el('h2', {}, translate('table.title')),
      el('span', { class: 'badge' }, plural('table.count', state.table.count)),
    ),
    el(
      'div',
      { class: 'card-body stack' },
      el('p', { class: 'alert warn' }, icon('alert'), el('span', {}, translate('table.keepPrivate'))),
      el(
        'div',
        { class: 'row' },
        button('primary', 'lock', translate('table.saveEncrypted'), () => saveTable(true), empty),
        button('', 'save', translate('table.saveCsv'), () => saveTable(false), empty),
        button('ghost', 'table', translate('table.view'), () => openTableViewer(), empty),
        button('ghost', 'trash', translate('table.new'), () => newProject(), false),
      ),
      el('p', { class: 'help muted' }, translate('table.projectHelp')),
    ),
  );
}
