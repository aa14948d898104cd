// The page's frame: the top bar and the main area holding the current view.
import { buildElement } from '../widgets/dom.js';
import { state } from './state.js';
import { openView } from './open_view.js';
import { runAction } from './actions.js';
import { ACTION } from './action_names.js';
import { VIEWS } from '../views/registry.js';
import { renderView } from '../views/index.js';
import { frame, mount } from './keep.js';
import { trackBars } from './focus_band.js';
import { translate, plural, APP_NAME } from '../i18n/index.js';
import { icon } from '../widgets/icons.js';

export function tableCount() {
  const count = Number(state.table?.count);
  return Number.isFinite(count) && count > 0 ? count : 0;
}

function tableChip() {
  const count = tableCount();
  return buildElement(
    'button',
    {
      id: 'table-chip',
      type: 'button',
      class: count ? 'table-chip' : 'table-chip empty',
      title: translate('table.view'),
      // The chip opens the viewer only when there is something in it.
      onclick: () => {
        if (tableCount() > 0) runAction(ACTION.view_table);
      },
    },
    icon('lock'),
    buildElement('span', {}, plural('table.count', count)),
  );
}

// The tab strip: one tab per registered view, in the registry's order.
export function tabViews() {
  return VIEWS.map((view) => ({ id: view.id, icon: view.icon, label: `nav.${view.id}` }));
}

function topBar() {
  const tabs = tabViews().map(({ id: view, icon: iconName, label }) =>
    buildElement(
      'button',
      {
        type: 'button',
        id: `tab-${view}`,
        class: state.view === view ? 'tab on' : 'tab',
        role: 'tab',
        'aria-selected': String(state.view === view),
        onclick: () => openView(view),
      },
      icon(iconName),
      buildElement('span', {}, translate(label)),
    ),
  );
  return buildElement(
    'header',
    { class: 'topbar' },
    buildElement('div', { class: 'brand' }, buildElement('span', { class: 'logo' }, icon('shield')), buildElement('span', {}, APP_NAME)),
    buildElement('nav', { class: 'tabs', role: 'tablist' }, tabs),
    tableChip(),
  );
}

export function renderPage() {
  const root = document.getElementById('app');
  mount(root, [topBar(), frame(buildElement('main', { class: 'main', id: 'main' }, renderView()))]);
  trackBars(root);
}
