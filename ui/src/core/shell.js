// The page's frame: the top bar and the main area holding the current view.
import { buildElement } from './dom.js';
import { state } from './state.js';
import { setView } from './navigation.js';
import { renderView } from '../views/index.js';
import { translate, plural } from '../i18n/index.js';

function topBar() {
  const tabs = ['anonymize', 'reidentify', 'words', 'profiles'].map((view) =>
    buildElement(
      'button',
      { class: state.view === view ? 'tab on' : 'tab', role: 'tab', 'aria-selected': String(state.view === view), onclick: () => setView(view) },
      translate(`nav.${view}`),
    ),
  );
  return buildElement(
    'header',
    { class: 'topbar' },
    buildElement('div', { class: 'brand' }, 'Velisk'),
    buildElement('nav', { class: 'tabs', role: 'tablist' }, tabs),
    buildElement('button', { class: 'table-chip', title: translate('table.view') }, plural('table.count', state.table.count)),
  );
}

export function renderPage() {
  const root = document.getElementById('app');
  root.replaceChildren(topBar(), buildElement('main', { class: 'main', id: 'main' }, renderView()));
}
