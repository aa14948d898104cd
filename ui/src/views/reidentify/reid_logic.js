// The restoration record of the re-identification view, built from the core's reply.

// Each report list shows at most this many chips.
export const LIST_LIMIT = 50;
export const RESTORED_FILE_NAME = 'reponse_reidentifiee.txt';

const listOf = (value) => (Array.isArray(value) ? value : []);

// `input` is the text that was sent; `reply` the core's ReidentifyResult.
// `output` is the page's one copy of the restored text, for display and for
// the web view's copy; the core's copy and save name `restoredId` instead.
// The replacements held back come in two lists: those the table gives to
// several original values (`shared`, one record per replacement with all its
// originals) and the short ones (`ambiguous`).
export function restorationFrom(input, reply) {
  const held = listOf(reply?.ambiguous);
  const originals = new Map();
  for (const a of held) {
    const key = String(a?.replacement);
    if (!originals.has(key)) originals.set(key, []);
    originals.get(key).push(String(a?.original));
  }
  const shared = [];
  for (const [replacement, list] of originals) if (list.length > 1) shared.push({ replacement, originals: list });
  return {
    input,
    restoredId: Number.isInteger(reply?.restoredId) ? reply.restoredId : null,
    output: typeof reply?.text === 'string' ? reply.text : '',
    replaced: Number.isFinite(reply?.replaced) ? reply.replaced : 0,
    unknown: listOf(reply?.unknown),
    near: listOf(reply?.near),
    ambiguous: held.filter((a) => originals.get(String(a?.replacement)).length === 1),
    shared,
  };
}

// The chips of one report list, at most LIST_LIMIT of them. A chip is a list
// of pieces: the values at even places, the page's own marks between them, so
// that each value can be shown apart from the others.
export function unknownChips(reid) {
  return reid.unknown.slice(0, LIST_LIMIT).map((id) => [String(id)]);
}
export function nearChips(reid) {
  return reid.near.slice(0, LIST_LIMIT).map((n) => [String(n.found), ' ≈ ', String(n.expected)]);
}
export function ambiguousChips(reid) {
  return reid.ambiguous.slice(0, LIST_LIMIT).map((a) => [String(a.replacement), ' → ', String(a.original)]);
}
export function sharedChips(reid) {
  return reid.shared.slice(0, LIST_LIMIT).map((s) => [s.replacement, ' → ', ...s.originals.flatMap((o, i) => (i === 0 ? [o] : [' · ', o]))]);
}

// The long texts' limits and figures are the paste box's too.
export { READ_ONLY_FROM, answerFigures, pastedAnswer } from '../common/long_text.js';
