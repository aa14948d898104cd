// Shared pieces of the import and column step tests: documents as the core
// describes them, preview replies, and opening files through the page.
import { openPage, bootHandlers, waitFor } from '../rig.mjs';

export function docInfo(id, name, extra = {}) {
  return {
    id, name, size: 2048, encoding: 'utf8', encodingLabel: 'UTF-8', eol: 'LF', lines: 12, kind: 'text',
    repaired: 0, normalized: false, ...extra,
  };
}

// A preview reply: `rows` are lists of cells, numbered from line 2.
export function previewReply({ header = ['nom', 'ville'], rows = [['Dupont', 'Lyon']], separator = { kind: 'semicolon' }, confidence = 1, ...rest } = {}) {
  const counts = rows.map((r) => r.length);
  const ncols = rest.ncols ?? (counts.length ? counts.sort((a, b) => counts.filter((c) => c === b).length - counts.filter((c) => c === a).length)[0] : 1);
  const maxCols = Math.max(1, ...rows.map((r) => r.length));
  return {
    separator, confidence, ncols, maxCols, header,
    rows: rows.map((cells, i) => ({ lineNo: i + 2, cells, irregular: cells.length !== ncols })),
    totalRecords: rows.length + (header ? 1 : 0),
    irregularCount: rows.filter((r) => r.length !== ncols).length,
    irregularLines: rows.map((r, i) => (r.length !== ncols ? i + 2 : null)).filter((n) => n !== null),
    hints: Array.from({ length: maxCols }, () => ({ mac: false, ip: false })),
    rawLines: [],
    headerSuspect: false,
    ...rest,
  };
}

// A run's reply for document `id`.
export function anonymizeReply({ id }) {
  return {
    resultId: 100 + id, docId: id, preview: 'x', truncated: false, size: 1, tableSize: 0,
    stats: {
      cellsReplaced: 1, cellsCleared: 0, columnsDeleted: 0, globalReplaced: 0, wordsReplaced: 0, patternsReplaced: 0,
      newEntries: 1, irregularCount: 0, cellsUnrecognized: 0, overflowCount: 0,
      irregularLines: [], unrecognizedLines: [], overflowLines: [],
    },
  };
}

// The page with boot answers, a file dialog giving `paths` and `open_files`
// answering `reply` (or a handler).
export async function openRig({ paths = ['/data/a.csv'], reply, handlers = {}, viewport, clock = false } = {}) {
  return openPage({
    viewport,
    clock,
    handlers: {
      ...bootHandlers(),
      pick_files: () => paths,
      open_files: typeof reply === 'function' ? reply : () => reply ?? { docs: [docInfo(1, 'a.csv')], errors: [] },
      close_doc: () => null,
      ...handlers,
    },
  });
}

export async function openThroughDialog(rig) {
  const before = rig.callsOf('open_files').length;
  await rig.page.click('#open-files');
  await waitFor(() => rig.callsOf('open_files').length > before);
}

export { waitFor };

// The texts of the toasts of one kind shown since the page loaded, left ones too.
export const toastTexts = (page, kind) =>
  page.evaluate((k) => window.__shownToasts.filter((t) => t.kind === k).map((t) => t.text), kind);
