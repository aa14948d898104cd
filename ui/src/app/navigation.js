// Moving between the tabs and the steps of the anonymize view. Only this module
// writes PageState.view and PageState.step, so every move passes the guards.
// The views import it: it knows none of them (app/open_view.js does).
import { state } from './state.js';
import { update } from './render.js';
import { runAction } from './actions.js';
import { ACTION } from './action_names.js';

// The steps after the first need documents; the last one needs results or a run.
export function canEnterStep(n) {
  if ((n === 2 || n === 3) && state.docs.length === 0) return false;
  if (n === 3 && state.results.length === 0 && !state.running) return false;
  return true;
}

// Moves to step n of the anonymize view within a change (the caller renders);
// false, and nothing moved, if the step cannot be entered.
export function enterStep(n) {
  if (!canEnterStep(n)) return false;
  state.view = 'anonymize';
  state.step = n;
  return true;
}

// The results step once it has nothing to show (a run that gave nothing) falls
// back to the columns, whatever view is shown; within a change.
export function leaveEmptyResults() {
  if (state.step === 3 && !canEnterStep(3)) state.step = 2;
}

export function goToStep(n) {
  if (!canEnterStep(n)) return;
  update(() => enterStep(n));
  if (n === 2 && !state.preview && !state.jsonFields) runAction(ACTION.loadPreview);
}

export function setView(view) {
  update(() => {
    state.view = view;
  });
}
