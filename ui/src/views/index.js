// The main area: the current view of the registry. Importing the view modules
// (through the registry) also registers their actions.
import { state } from '../app/state.js';
import { VIEWS, viewById } from './registry.js';
// The frame's dialogs and the settings history register their actions too.
import './frame/guide.js';
import './frame/about.js';
import './frame/update_dialog.js';
import '../undo/history.js';

// A view marked `keptHidden` in the registry stays in the page once drawn,
// hidden while another one shows: taking its text boxes out and putting them
// back would have the browser lay all their text out again (seconds for an
// answer of megabytes). Hidden by `content-visibility`, it keeps its layout,
// takes no room, and neither the keyboard nor assistive technology reaches it.
// (`inert` would be one more change for the browser to restyle all of it for.)
// Not page state but the DOM's: the views that have been drawn.
const drawn = new Set();

function parked(element) {
  element.classList.add('parked');
  element.setAttribute('aria-hidden', 'true');
  return element;
}

export function renderView() {
  const current = viewById(state.view);
  if (current.keptHidden) drawn.add(current.id);
  const hidden = VIEWS.filter((view) => view !== current && drawn.has(view.id));
  return [current.render(), ...hidden.map((view) => parked(view.render()))];
}
