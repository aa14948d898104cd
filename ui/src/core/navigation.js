// Moving between the tabs and the steps of the anonymize view.
import { state } from './state.js';
import { render } from './render.js';
import { runAction } from './actions.js';
import { viewById } from '../views/registry.js';

export function goToStep(n) {
  if ((n === 2 || n === 3) && state.docs.length === 0) return;
  if (n === 3 && state.results.length === 0 && !state.running) return;
  state.view = 'anonymize';
  state.step = n;
  render();
  if (n === 2 && !state.preview && !state.jsonFields) runAction('loadPreview');
}

export function setView(view) {
  state.view = view;
  render();
}

// A view opened by the user (its tab or its menu item), with what its opening does.
export function openView(id) {
  const view = viewById(id);
  view.onOpen?.();
  setView(view.id);
}
