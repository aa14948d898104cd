// The boot page: shows the program's name and the state of the mapping table.
import { invoke, isErrorRecord } from './bridge.js';

function element(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (name === 'class') node.className = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

export function tableStateText(info) {
  const count = Number(info?.count ?? 0);
  const noun = count > 1 ? 'entrées' : 'entrée';
  return `Table de correspondance : ${count.toLocaleString('fr-FR')} ${noun}`;
}

function render(root) {
  const state = element('p', { id: 'table-state', class: 'table-state' }, 'Table de correspondance : lecture…');
  root.replaceChildren(
    element(
      'main',
      { class: 'boot' },
      element('h1', {}, 'Velisk'),
      element('p', { class: 'tagline' }, 'Pseudonymisation de fichiers de données, sur votre poste.'),
      state,
    ),
  );
  return state;
}

async function boot() {
  const state = render(document.getElementById('app'));
  try {
    state.textContent = tableStateText(await invoke('table_info'));
    state.classList.add('ready');
  } catch (error) {
    const detail = isErrorRecord(error) ? error.detail : String(error);
    state.textContent = `Table de correspondance indisponible (${detail})`;
    state.classList.add('failed');
  }
}

boot();
