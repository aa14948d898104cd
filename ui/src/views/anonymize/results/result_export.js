// Taking results out of the program: save one, save all into a folder, copy one.
import { state } from '../../../app/state.js';
import { api } from '../../../host/page_bridge.js';
import { registerAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { copyWithFallback, webViewCopy } from '../../../host/clipboard.js';
import { showToast, showError } from '../../../widgets/toasts.js';
import { confirmDialog } from '../../../widgets/dialogs.js';
import { translate, plural } from '../../../i18n/index.js';
import { choiceOf, outputFormat, sentChoiceOf } from './result_columns.js';
import {
  pendingDecision,
  firstPending,
  formatToSend,
  firstNames,
  nameList,
  failureReasonKey,
  failureGroups,
  EXISTING_LIST_LIMIT,
  UNMAPPABLE_LIST_LIMIT,
} from './results_logic.js';
import { dataFilters } from '../../common/file_filters.js';

function refusePending(pending) {
  showToast(translate(`errors.${pending}`), 'error', 8000);
}

// The refusals before any save or copy: a pending decision, an empty choice.
// Gives true when the result may go out.
function mayTakeOut(result, choice) {
  const pending = pendingDecision(result);
  if (pending) {
    refusePending(pending);
    return false;
  }
  if (choice && choice.columns.length === 0) {
    showToast(translate('retrieve.noColumn'), 'warn');
    return false;
  }
  return true;
}

export async function saveResult(result) {
  const choice = choiceOf(result.resultId);
  if (!mayTakeOut(result, choice)) return;
  try {
    const name = await api.suggestedName(result.resultId);
    const path = await api.pickSave(translate('export.saveTitle'), name, dataFilters());
    if (!path) return;
    const saved = await api.saveResult(result.resultId, path, sentChoiceOf(result.resultId));
    showToast(translate('export.saved', { encoding: saved.encodingLabel }), 'ok');
    if (saved.unmappable) showToast(translate('export.unmappable'), 'warn', 9000);
  } catch (error) {
    showError(error);
  }
}

// The name a result's card shows: its document's.
function resultName(result) {
  return state.docs.find((d) => d.id === result.docId)?.name ?? '—';
}

// Why a file failed: in the page's words when it has them, else the system's
// text after the core's French lead.
function failureReason(failure) {
  const key = failureReasonKey(failure);
  if (key) return translate(key);
  const detail = String(failure.detail ?? '');
  const cut = detail.indexOf(' : ');
  return cut === -1 ? detail : detail.slice(cut + 3);
}

// "2 files saved: a, b. Failed: c (disk full)." One sentence per reason.
function partialSaveText(written, failed) {
  const done =
    written.length > 0
      ? plural('export.savedSome', written.length, { files: nameList(written, EXISTING_LIST_LIMIT) })
      : translate('export.savedNone');
  const failures = failureGroups(failed, failureReason).map(({ reason, names }) =>
    // The reason first: a file name holding "{reason}" stays as it is.
    translate('export.failed', { reason, files: nameList(names, EXISTING_LIST_LIMIT) }),
  );
  return [done, ...failures].join(' ');
}

export async function saveAllResults() {
  const results = [...state.results];
  if (results.length === 0) return;
  const blocked = firstPending(results);
  if (blocked) {
    refusePending(blocked.pending);
    return;
  }
  const choices = results.map((r) => choiceOf(r.resultId));
  // A result whose columns are all cleared would be written as an empty file.
  const empty = results.filter((_, i) => choices[i] && choices[i].columns.length === 0);
  if (empty.length > 0) {
    showToast(translate('retrieve.noColumnIn', { files: nameList(empty.map(resultName), EXISTING_LIST_LIMIT) }), 'warn');
    return;
  }
  const ids = results.map((r) => r.resultId);
  const sent = ids.map(sentChoiceOf);
  try {
    const dir = await api.pickFolder(translate('export.saveAllTitle'));
    if (!dir) return;
    let saved = await api.saveResultsToDir(ids, dir, false, sent);
    if (saved.existing.length > 0) {
      const ok = await confirmDialog(
        translate('export.overwriteTitle'),
        plural('export.overwriteHelp', saved.existing.length, {
          files: firstNames(saved.existing, EXISTING_LIST_LIMIT),
        }),
        translate('export.overwriteOk'),
        true,
      );
      if (!ok) return;
      saved = await api.saveResultsToDir(ids, dir, true, sent);
    }
    const failed = saved.failed ?? [];
    if (failed.length > 0) showToast(partialSaveText(saved.written, failed), 'error', 12000);
    else showToast(plural('export.savedAll', saved.written.length), 'ok');
    if (saved.unmappable.length > 0) {
      const names = firstNames(saved.unmappable, UNMAPPABLE_LIST_LIMIT);
      showToast(`${translate('export.unmappable')} (${names})`, 'warn', 9000);
    }
  } catch (error) {
    showError(error);
  }
}

const COPIED = { excel: 'retrieve.copiedExcel', markdown: 'retrieve.copiedMarkdown' };

// Copies a result (the last one when none is given) in the given format, else
// the preferred one.
export async function copyResult(given, asked) {
  const result = given ?? state.results[state.results.length - 1];
  if (!result) {
    showToast(translate('export.nothingToCopy'), 'warn');
    return;
  }
  const choice = choiceOf(result.resultId);
  if (!mayTakeOut(result, choice)) return;
  const format = formatToSend(asked ?? outputFormat(), choice);
  const sent = sentChoiceOf(result.resultId);
  try {
    const copied = await copyWithFallback(
      () => api.copyResultAs(result.resultId, format, sent),
      async () => webViewCopy(await api.resultFormatted(result.resultId, format, sent)),
    );
    if (!copied) {
      showError({ code: 'clipboard', detail: '' });
      return;
    }
    showToast(translate(COPIED[format] ?? 'export.copied'), 'ok', 6000);
  } catch (error) {
    showError(error);
  }
}

registerAction(ACTION.save, () => {
  const last = state.results[state.results.length - 1];
  return last ? saveResult(last) : undefined;
});
registerAction(ACTION.copy_result, () => copyResult());
registerAction(ACTION.saveAll, () => saveAllResults());
