// The registry through which views reach each other and the menu reaches them.
// A view registers the actions it owns when its module loads; callers run them
// by their name in ACTION (app/action_names.js).
import { isActionName } from './action_names.js';

// Not page state: the actions the view modules register as they load.
const actions = new Map();

// A name missing from ACTION is a caller out of step with the list: it throws
// rather than doing nothing unseen.
function checked(name) {
  if (!isActionName(name)) throw new Error(`unknown action: ${String(name)}`);
  return name;
}

export function registerAction(name, fn) {
  actions.set(checked(name), fn);
}

// Runs the action `name`; one that no module has registered (yet) does
// nothing and gives undefined.
export function runAction(name, ...args) {
  const fn = actions.get(checked(name));
  return fn ? fn(...args) : undefined;
}
