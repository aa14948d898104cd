// The run: the documents one after another, the progress shown in place, and
// the decisions on a result's irregular lines and unrecognised cells.
import { state } from '../../../app/state.js';
import { api } from '../../../host/page_bridge.js';
import { update } from '../../../app/render.js';
import { enterStep, leaveEmptyResults } from '../../../app/navigation.js';
import { registerAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { showToast, showError } from '../../../widgets/toasts.js';
import { translate, plural } from '../../../i18n/index.js';
import { isolate } from '../../../text/bidi.js';
import { refusedWhileRunning, refusedWhileTableChanges, changingTable } from './run_guard.js';
import { documentsToRun, hasWork, progressPercent, withResult } from './results_logic.js';
import { refreshColumns } from './result_columns.js';

export function progressLabel() {
  return `${isolate(state.runningName)} — ${progressPercent(state.progress)} %`;
}

// The progress bar's name and value for a screen reader. A total of 0 is not
// known yet: the bar then has no value, only a text saying it is under way.
export function progressValue() {
  const known = Number(state.progress?.total ?? 0) > 0;
  return {
    'aria-label': translate('export.progressName', { name: isolate(state.runningName) }),
    'aria-valuenow': known ? String(progressPercent(state.progress)) : null,
    'aria-valuetext': known ? null : translate('export.progressUnknown'),
  };
}

// Updates the bar and its label in place: a render per message would rebuild
// the page many times a second. Messages come far more often than the
// percentage moves, and each write would have the page drawn again: only a
// change is written.
export function showProgress() {
  const bar = document.getElementById('progress-bar');
  const width = `${progressPercent(state.progress)}%`;
  if (bar && bar.style.width !== width) bar.style.width = width;
  const label = document.getElementById('progress-label');
  const text = progressLabel();
  if (label && label.textContent !== text) label.textContent = text;
  const meter = document.getElementById('progress');
  if (!meter) return;
  for (const [name, value] of Object.entries(progressValue())) {
    if (value === null) meter.removeAttribute(name);
    else if (meter.getAttribute(name) !== value) meter.setAttribute(name, value);
  }
}

async function refreshTable() {
  try {
    state.table = await api.tableInfo();
  } catch (error) {
    showError(error);
  }
}

// Runs the documents `which` names: a list of their ids, as the run buttons
// give, or true for every document and false for the active one.
export async function runDocuments(which = false) {
  const docs = documentsToRun(state.docs, state.activeId, which);
  if (docs.length === 0 || state.running) return;
  if (refusedWhileTableChanges()) return;
  if (!docs.some((doc) => hasWork(doc, state.config))) {
    showToast(translate('columns.nothingSelected'), 'warn', 6000);
    return;
  }
  state.running = true;
  state.progress = { done: 0, total: 1 };
  state.runningName = docs[0].name;
  enterStep(3);
  let ran = 0;
  let shown = false;
  try {
    for (const doc of docs) {
      state.runningName = doc.name;
      const running = api.anonymize(doc.id, state.config, (message) => {
        // Late messages of a finished document only move the bar.
        if (!state.running) return;
        state.progress = message;
        showProgress();
      });
      // Step 3 is drawn once the first run is asked for: the core works while
      // the page draws, which can take a moment after a large preview.
      if (shown) showProgress();
      else update();
      shown = true;
      const reply = await running;
      state.results = withResult(state.results, reply);
      ran += 1;
    }
    showToast(plural('export.doneToast', ran), 'ok');
  } catch (error) {
    if (error && error.code === 'cancelled') showToast(translate('export.cancelled'), 'info');
    else showError(error);
  } finally {
    state.running = false;
    state.progress = null;
    state.runningName = '';
    await refreshTable();
    update(leaveEmptyResults);
  }
}

export async function cancelRun() {
  try {
    await api.cancel();
  } catch (error) {
    showError(error);
  }
}

// A second click on a decision waits for the first.
export function isDeciding(resultId) {
  return state.deciding.includes(resultId);
}

async function decide(result, call) {
  if (refusedWhileRunning() || isDeciding(result.resultId)) return null;
  update(() => {
    state.deciding = [...state.deciding, result.resultId];
  });
  try {
    return await changingTable(call);
  } catch (error) {
    showError(error);
    return null;
  } finally {
    state.deciding = state.deciding.filter((id) => id !== result.resultId);
  }
}

// A decision's reply: the new preview, and the columns asked again.
function takePreview(result, reply) {
  result.preview = reply.preview;
  result.truncated = reply.truncated;
  result.size = reply.size;
  refreshColumns(result.resultId);
}

export async function decideIrregular(result, remove) {
  const reply = await decide(result, () => api.resolveIrregular(result.resultId, remove));
  if (reply) {
    takePreview(result, reply);
    result.irregularChoice = remove ? 'removed' : 'kept';
    const count = result.stats.irregularCount;
    if (remove) showToast(plural('export.irregularRemoved', count), 'ok', 6000);
    else showToast(plural('export.irregularKept', count), 'warn', 6000);
  }
  update();
}

export async function decideUnrecognized(result, replace) {
  const reply = await decide(result, () => api.resolveUnrecognized(result.resultId, replace));
  if (!reply) {
    update();
    return;
  }
  takePreview(result, reply);
  result.unrecognizedChoice = replace ? 'replaced' : 'kept';
  const count = result.stats.cellsUnrecognized;
  if (replace) showToast(plural('export.unrecognizedReplaced', count), 'ok', 6000);
  else showToast(plural('export.unrecognizedKept', count), 'warn', 6000);
  if (reply.short > 0) showToast(plural('export.unrecognizedShort', reply.short), 'warn', 12000);
  if (reply.masked > 0) showToast(plural('export.unrecognizedMasked', reply.masked), 'warn', 12000);
  // Replacement identifiers are new entries of the table.
  await refreshTable();
  update();
}

registerAction(ACTION.runDocuments, runDocuments);
