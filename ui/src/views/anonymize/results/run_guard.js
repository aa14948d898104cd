// One run at a time, and nothing changes the shared table or the documents
// while a run is going on: the run works on its own copy of the table and puts
// it back at the end, so a change made meanwhile would be lost.
import { state } from '../../../app/state.js';
import { showToast } from '../../../widgets/toasts.js';
import { translate } from '../../../i18n/index.js';


function refuse() {
  showToast(translate('results.busy'), 'warn');
}

// True (after a toast) when a run is going on.
export function refusedWhileRunning() {
  if (!state.running) return false;
  refuse();
  return true;
}

// True (after a toast) when a command that changes the table is in flight.
export function refusedWhileTableChanges() {
  if (state.tableChanges === 0) return false;
  refuse();
  return true;
}

// Runs `job` (a function giving a promise) as a change of the shared table.
export async function changingTable(job) {
  state.tableChanges += 1;
  try {
    return await job();
  } finally {
    state.tableChanges -= 1;
  }
}
