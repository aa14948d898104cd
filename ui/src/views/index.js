// The main area: the current view of the registry. Importing the view modules
// (through the registry) also registers their actions.
import { state } from '../app/state.js';
import { viewById } from './registry.js';
// The frame's dialogs and the settings history register their actions too.
import './guide.js';
import './about.js';
import './update_dialog.js';
import '../undo/history.js';

export function renderView() {
  return [viewById(state.view).render()];
}
