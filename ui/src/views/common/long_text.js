// Texts too long for a text area: where the limit lies, what a note says of
// such a text, and what a paste of one into a text area makes.
// From this many characters a text (an answer, a pasted document) is shown read-only and drawn in part
// (widgets/text_view.js) instead of being put into the text area: a text area
// lays out the whole of its text, which takes the web view seconds for an
// answer of megabytes (about 1.5 s a million characters); at this length, a
// small fraction of a second.
export const READ_ONLY_FROM = 100_000;

// What the note over a long text says of it: its size in UTF-8 and its
// lines (ended by LF, CRLF or a lone CR; the last one may lack its end).
export function answerFigures(text) {
  let lines = 0;
  let bytes = text.length;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code === 10 || (code === 13 && text.charCodeAt(i + 1) !== 10)) lines += 1;
    // UTF-8: two bytes below U+0800, four for a surrogate pair (two bytes
    // for each of its halves), three for the rest.
    else if (code >= 0x80) bytes += code < 0x800 || (code >= 0xd800 && code <= 0xdfff) ? 1 : 2;
  }
  const ended = text === '' || text.endsWith('\n') || text.endsWith('\r');
  return { bytes, lines: ended ? lines : lines + 1 };
}

// The text a paste of `pasted` over the selection from `start` to `end` of
// `value` makes, its line ends written as a text area writes them; null when
// the paste is short enough for the text area to take it itself.
export function pastedAnswer(value, start, end, pasted) {
  const text = pasted.replace(/\r\n?/g, '\n');
  if (text.length < READ_ONLY_FROM) return null;
  return value.slice(0, start) + text + value.slice(end);
}
