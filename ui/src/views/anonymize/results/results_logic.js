// Pure rules of step 3 and of the mapping-table card: no DOM, unit-tested under Node.

// How many line numbers an alert lists, and how many an overflow warning lists.
export const LINE_LIST_LIMIT = 20;
export const OVERFLOW_LIST_LIMIT = 10;
// The table viewer shows the first entries only; there is no paging.
export const VIEWER_LIMIT = 2000;
// How many names a confirmation or a warning spells out.
export const EXISTING_LIST_LIMIT = 10;
export const UNMAPPABLE_LIST_LIMIT = 5;
export const MIN_PASSWORD_LENGTH = 8;

export const OUTPUT_FORMATS = ['csv', 'excel', 'markdown'];

// The decision that still blocks a result, the first that applies, or null.
export function pendingDecision(result) {
  const stats = result?.stats ?? {};
  if ((stats.irregularCount ?? 0) > 0 && !result.irregularChoice) return 'irregularPending';
  if ((stats.cellsUnrecognized ?? 0) > 0 && !result.unrecognizedChoice) return 'unrecognizedPending';
  return null;
}

// The first result of the list that waits for a decision, with that decision.
// Whether no rule changed anything in a result: its values are the file's own.
export function untouched(stats) {
  const changes = ['cellsReplaced', 'cellsCleared', 'columnsDeleted', 'globalReplaced', 'wordsReplaced', 'patternsReplaced'];
  return changes.every((name) => !(Number(stats?.[name]) > 0));
}

export function firstPending(results) {
  for (const result of results) {
    const pending = pendingDecision(result);
    if (pending) return { result, pending };
  }
  return null;
}

// The first `limit` line numbers, formatted and joined, then "…" when `more`.
export function lineList(lines, limit, more, format = String) {
  const shown = (lines ?? []).slice(0, limit).map(format).join(', ');
  return more ? `${shown}…` : shown;
}

export function irregularLineList(stats, format) {
  return lineList(stats.irregularLines, LINE_LIST_LIMIT, stats.irregularCount > LINE_LIST_LIMIT, format);
}

export function unrecognizedLineList(stats, format) {
  const lines = stats.unrecognizedLines ?? [];
  return lineList(lines, LINE_LIST_LIMIT, lines.length > LINE_LIST_LIMIT, format);
}

export function overflowLineList(stats, format) {
  return lineList(stats.overflowLines, OVERFLOW_LIST_LIMIT, false, format);
}

// The percentage of a progress message: 0 for an empty total, never above 100.
export function progressPercent(progress) {
  const done = Number(progress?.done ?? 0);
  const total = Number(progress?.total ?? 0);
  if (!(total > 0)) return 0;
  return Math.min(100, Math.round((done / total) * 100));
}

// A document has something to do when a rule of its kind, a word or a
// detection would change it.
export function hasWork(doc, config) {
  const rules = doc.kind === 'json' ? config.jsonRules : config.columns;
  if ((rules ?? []).length > 0) return true;
  if ((config.words ?? []).some((w) => typeof w?.word === 'string' && w.word.trim() !== '')) return true;
  return (config.patterns ?? []).some((p) => p?.enabled === true);
}

// The documents of a run: every loaded one when `all` is set, or the listed ids
// when `all` is a list, else the active document alone.
export function documentsToRun(docs, activeId, all) {
  if (Array.isArray(all)) return all.map((id) => docs.find((d) => d.id === id)).filter(Boolean);
  if (all) return [...docs];
  const active = docs.find((d) => d.id === activeId);
  return active ? [active] : [];
}

// The results after a run of one document: its earlier result goes, the new
// one comes last.
export function withResult(results, reply) {
  const record = { ...reply };
  return [...results.filter((r) => r.docId !== reply.docId), record];
}

// The column choice of a result: null until its columns are known, and for a
// result without columns.
export function exportChoice(info) {
  if (!info || !info.columns || !info.sel) return null;
  const columns = [];
  info.sel.columns.forEach((on, index) => {
    if (on) columns.push(index);
  });
  return { columns, header: info.sel.header };
}

// The choice as a command takes it: null when it keeps every column (the
// selection is in column order) and the header, or the output has none, since
// the core then hands the text out as it is instead of cutting every record.
export function choiceToSend(info) {
  const choice = exportChoice(info);
  if (!choice) return null;
  const every = info.sel.columns.every(Boolean);
  return every && (choice.header || info.columns.hasHeader === false) ? null : choice;
}

// A fresh selection for a `result_columns` reply: every column, the header
// unless the output has none.
export function freshSelection(columns) {
  return { columns: columns.names.map(() => true), header: columns.hasHeader !== false };
}

// The selection for a new reply of a result whose selection was `previous`
// (null: none yet): the flags of the columns still there kept, a column that
// comes back set, the header kept off when it was.
export function followSelection(columns, previous) {
  const fresh = freshSelection(columns);
  if (!previous) return fresh;
  return { columns: fresh.columns.map((on, i) => previous.columns[i] ?? on), header: fresh.header && previous.header };
}

export function preferredFormat(stored) {
  return OUTPUT_FORMATS.includes(stored) ? stored : 'csv';
}

// A result without a column choice can only be had as it is.
export function formatToSend(format, choice) {
  return choice ? format : 'csv';
}

export function firstNames(names, limit) {
  return names.slice(0, limit).join(', ');
}

// The first `limit` names joined, then "…" when there are more.
export function nameList(names, limit) {
  return lineList(names, limit, names.length > limit);
}

// System error numbers that a save all names in words.
const NO_SPACE = new Set([28, 122]); // ENOSPC, EDQUOT
const READ_ONLY = 30; // EROFS

// The message key of why a file of a save all failed, or null when only the
// system's own text says it.
export function failureReasonKey(failure) {
  if (failure.code === 'permissionDenied' || failure.code === 'fileNotFound') return `export.failReason.${failure.code}`;
  if (NO_SPACE.has(failure.osError)) return 'export.failReason.noSpace';
  if (failure.osError === READ_ONLY) return 'export.failReason.readOnly';
  return null;
}

// The failed files grouped by the reason `reasonOf` gives, in the order of
// each reason's first failure: [{ reason, names }].
export function failureGroups(failed, reasonOf) {
  const groups = new Map();
  for (const failure of failed) {
    const reason = reasonOf(failure);
    if (!groups.has(reason)) groups.set(reason, []);
    groups.get(reason).push(failure.name);
  }
  return [...groups].map(([reason, names]) => ({ reason, names }));
}

// The message key and values of a table entry's kind.
export function kindLabel(kind) {
  if (kind.startsWith('num:')) return { key: 'table.kindNum', values: { text: kind.slice(4) } };
  if (kind.startsWith('rand:')) return { key: 'table.kindRand', values: {} };
  return { key: `table.kind_${kind}`, values: {} };
}

// The message key of the first password rule that fails, or null.
export function passwordProblem(first, second, confirm) {
  if (first === '') return 'password.empty';
  if (confirm && first !== second) return 'password.mismatch';
  if (confirm && first.length < MIN_PASSWORD_LENGTH) return 'password.short';
  return null;
}
