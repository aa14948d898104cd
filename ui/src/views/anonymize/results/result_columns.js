// Column information of each result, by result id, kept as long as the page:
// `columns` is undefined while `result_columns` is in flight, null for a result
// without columns (or when the call failed), else the reply; `sel` is the
// user's selection, made with the reply. A decision on a result's lines asks
// again: removed lines take the columns only they had along.
import { api } from '../../../host/page_bridge.js';
import { state } from '../../../app/state.js';
import { update, whenRendered } from '../../../app/render.js';
import { readStored, writeStored } from '../../../app/storage.js';
import { choiceToSend, exportChoice, followSelection, preferredFormat } from './results_logic.js';

// Not page state but a request count per result id: the reply to an older ask
// than the latest is dropped.
const asked = new Map();

// Asks for the columns of `info`'s result; the selection that follows keeps
// the flags of `previous` for the columns still there.
function ask(resultId, info, previous) {
  const mine = (asked.get(resultId) ?? 0) + 1;
  asked.set(resultId, mine);
  api.resultColumns(resultId).then(
    (columns) => {
      if (asked.get(resultId) !== mine) return;
      update(() => {
        info.columns = columns ?? null;
        info.sel = columns ? followSelection(columns, previous) : null;
      });
    },
    () => {
      if (asked.get(resultId) !== mine) return;
      update(() => {
        info.columns = null;
      });
    },
  );
}

// Column information not asked for yet: read as "in flight".
const UNASKED = Object.freeze({ columns: undefined, sel: null });

// The entry of a result, in PageState.exportColumns. A result whose columns
// were never asked for has them asked once the render that met it is done.
export function columnInfo(resultId) {
  const infos = state.exportColumns;
  if (Object.hasOwn(infos, resultId)) return infos[resultId];
  whenRendered(`columns-${resultId}`, () => {
    if (Object.hasOwn(state.exportColumns, resultId)) return;
    const info = { columns: undefined, sel: null };
    state.exportColumns[resultId] = info;
    ask(resultId, info, null);
  });
  return UNASKED;
}

// After a decision on the result: its columns are unknown again until the
// core says them (the actions wait meanwhile). A result whose card was never
// drawn asks when it is.
export function refreshColumns(resultId) {
  const info = state.exportColumns[resultId];
  if (!info) return;
  const previous = info.sel;
  info.columns = undefined;
  info.sel = null;
  ask(resultId, info, previous);
}

// The choice of a result without asking the core anything new.
export function choiceOf(resultId) {
  return exportChoice(state.exportColumns[resultId]);
}

// The same as the commands receive it (see choiceToSend).
export function sentChoiceOf(resultId) {
  return choiceToSend(state.exportColumns[resultId]);
}


// The preferred output format, read at each use (one for every result).
export function outputFormat() {
  return preferredFormat(readStored('outputFormat'));
}

export function setOutputFormat(format) {
  writeStored('outputFormat', preferredFormat(format));
}
