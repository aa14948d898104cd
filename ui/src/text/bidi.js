// Values from files and users shown beside the page's own text: a value that
// holds right-to-left letters or direction controls (U+202E…) must not reorder
// the text around it. Elements get <bdi>; plain-text places (toasts, dialog
// paragraphs, labels) get the isolate marks FSI … PDI, which are never part of
// a text that is copied or saved. Long texts shown as they are (a restored
// answer, a result preview) keep every character: their runs with controls
// are set apart instead.
import { buildElement } from '../widgets/dom.js';

const FSI = '\u2068';
const PDI = '\u2069';

// The embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069): the
// controls whose effect lasts past themselves.
const LASTING_CONTROL = /[\u202A-\u202E\u2066-\u2069]/u;
const LASTING_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/gu;
// A run holding a control, between spaces or the separators of a table line.
const RUN_WITH_CONTROL = /[^\s;,|"]*[\u202A-\u202E\u2066-\u2069][^\s;,|"]*/gu;

// A name (a file's, a profile's) as shown: its invisible direction controls
// written out as [U+202E]…, so that "clients\u202Evsc.txt" reads as what it
// is and not as "clientstxt.csv". Only for showing: the name itself is kept.
export function shownName(value) {
  const text = String(value ?? '');
  if (!LASTING_CONTROL.test(text)) return text;
  return text.replace(LASTING_CONTROLS, (c) => `[U+${c.codePointAt(0).toString(16).toUpperCase()}]`);
}

// A name for a message shown as text.
export function isolate(value) {
  return `${FSI}${shownName(value)}${PDI}`;
}

// A name as an element of its own.
export function isolated(value) {
  return buildElement('bdi', {}, shownName(value));
}

// A text cut so that each run holding such a control (a word, a cell of a
// table line) stands alone: the pieces alternate, plain text first (possibly
// empty), then a run to isolate, and so on; joined, they give the text back
// exactly.
export function bidiPieces(text) {
  const whole = String(text ?? '');
  if (!LASTING_CONTROL.test(whole)) return [whole];
  const pieces = [];
  let from = 0;
  for (const match of whole.matchAll(RUN_WITH_CONTROL)) {
    pieces.push(whole.slice(from, match.index), match[0]);
    from = match.index + match[0].length;
  }
  pieces.push(whole.slice(from));
  return pieces;
}

// The children of a block that shows a long text as it is (a restored answer,
// a result preview): text nodes, and a <bdi> for each run with a lasting
// control, so that its reach ends with the run. The text content stays the
// exact text, for a selection copied from it.
export function isolatedText(text) {
  return bidiPieces(text).map((piece, i) => (i % 2 === 1 ? buildElement('bdi', {}, piece) : piece || null));
}
