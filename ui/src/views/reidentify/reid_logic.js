// The restoration record of the re-identification view, built from the core's reply.

// Each report list shows at most this many chips.
export const LIST_LIMIT = 50;
export const RESTORED_FILE_NAME = 'reponse_reidentifiee.txt';

const listOf = (value) => (Array.isArray(value) ? value : []);

// `input` is the text that was sent; `reply` the core's ReidentifyResult.
// `output` is the page's one copy of the restored text, for display and for
// the web view's copy; the core's copy and save name `restoredId` instead.
export function restorationFrom(input, reply) {
  return {
    input,
    restoredId: Number.isInteger(reply?.restoredId) ? reply.restoredId : null,
    output: typeof reply?.text === 'string' ? reply.text : '',
    replaced: Number.isFinite(reply?.replaced) ? reply.replaced : 0,
    unknown: listOf(reply?.unknown),
    near: listOf(reply?.near),
    ambiguous: listOf(reply?.ambiguous),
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

// The long texts' limits and figures are the paste box's too.
export { READ_ONLY_FROM, answerFigures, pastedAnswer } from '../common/long_text.js';
