// Column information of each result, by result id, kept as long as the page:
// `columns` is undefined while `result_columns` is in flight, null for a result
// without columns (or when the call failed), else the reply; `sel` is the
// user's selection, made with the reply.
import { api } from '../host/page_bridge.js';
import { state } from '../app/state.js';
import { update } from '../app/render.js';
import { readStored, writeStored } from '../app/storage.js';
import { choiceToSend, exportChoice, freshSelection, preferredFormat } from './results_logic.js';

// The entry of a result, in PageState.exportColumns; the first call asks the
// core for its columns.
export function columnInfo(resultId) {
  const infos = state.exportColumns;
  if (Object.hasOwn(infos, resultId)) return infos[resultId];
  const info = { columns: undefined, sel: null };
  infos[resultId] = info;
  api.resultColumns(resultId).then(
    (columns) => {
      update(() => {
        info.columns = columns ?? null;
        info.sel = columns ? freshSelection(columns) : null;
      });
    },
    () => {
      update(() => {
        info.columns = null;
      });
    },
  );
  return info;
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
