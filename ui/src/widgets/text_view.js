// A long text shown as it is, read-only, without laying out what is out of
// sight: an answer of megabytes would hold the page still for seconds at each
// showing. The text is cut into pieces at line feeds (a line longer than a
// piece at a space), and only the pieces near the visible part are in the
// element, inline, so that a selection across them reads as the text; two
// empty blocks above and below stand for the height of the others. A piece's
// height is guessed from its line lengths until it has been drawn, then
// measured.
//
// The box's `value` is the whole text. Ctrl+A selects the whole text: what is
// drawn is selected, and a copy of that selection takes the whole text
// (wholeTextSelected(), for the copy listener).
//
// Made editable (edit()), the box takes typing in what is drawn: after each
// change the drawn text is read back and put in place of the pieces it came
// from, which become one piece; that piece is cut again, and drawn anew with
// the caret where it was, only once the drawing must move (a scroll), so that
// the browser's own undo holds meanwhile. A text area would lay the whole
// text out at each showing: seconds for megabytes.
import { isolatedText } from '../text/bidi.js';

// About how many characters a piece holds: a screen draws a few pieces.
const PIECE = 4096;
// Screens drawn above and below the visible one, so that a scroll by a
// screen meets drawn text.
const MARGIN = 1;
// The height to draw for until the element is laid out.
const UNLAID_HEIGHT = 800;

// The ends of the pieces of `text`: each piece ends after a line feed, or at a
// space (else anywhere but inside a surrogate pair) when its line is too long.
export function pieceEnds(text) {
  const ends = [];
  const n = text.length;
  let from = 0;
  while (from < n) {
    let end;
    if (n - from <= PIECE) end = n;
    else {
      const feed = text.indexOf('\n', from + PIECE - 1);
      if (feed !== -1 && feed < from + 2 * PIECE) end = feed + 1;
      else {
        const space = text.lastIndexOf(' ', from + 2 * PIECE - 1);
        end = space >= from + PIECE ? space + 1 : from + 2 * PIECE;
        const code = text.charCodeAt(end - 1);
        if (code >= 0xd800 && code <= 0xdbff) end += 1;
      }
    }
    ends.push(end);
    from = end;
  }
  return ends;
}

// The rows a piece takes with `perRow` characters in a row.
function rowsOf(text, from, to, perRow) {
  let rows = 0;
  let start = from;
  while (start < to) {
    const feed = text.indexOf('\n', start);
    const end = feed === -1 || feed >= to ? to : feed;
    rows += Math.max(1, Math.ceil((end - start) / perRow));
    start = end + 1;
  }
  return Math.max(rows, 1);
}

// The view of each box element.
const views = new WeakMap();

// The tag of a box to give to a TextView: an element of its own, whose
// `value` is the whole text (a field's `value`, for the code that reads the
// box as a field).
export const TEXT_BOX = 'velisk-text';
if (typeof customElements !== 'undefined' && !customElements.get(TEXT_BOX)) {
  customElements.define(TEXT_BOX, class extends HTMLElement {
    get value() {
      return views.get(this)?.text ?? '';
    }
  });
}

// Whether the document's selection is what Ctrl+A made in `element`.
function coversAll(element) {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount !== 1) return false;
  const range = selection.getRangeAt(0);
  return range.startContainer === element && range.startOffset === 0 &&
    range.endContainer === element && range.endOffset === element.childNodes.length;
}

// The whole text of the view whose Ctrl+A selection is still the document's,
// else null.
export function wholeTextSelected() {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount !== 1) return null;
  const view = views.get(selection.getRangeAt(0).startContainer);
  return view?.whole && coversAll(view.element) ? view.text : null;
}

export class TextView {
  // `element` is the box; it scrolls, and its padding and font are the text's.
  constructor(element) {
    this.element = element;
    this.text = '';
    this.ends = [];
    this.heights = new Float64Array(0);
    this.measured = new Uint8Array(0);
    this.tops = new Float64Array(1);
    this.drawn = new Map(); // piece index → its element
    this.width = 0;
    this.lineHeight = 0;
    this.whole = false;
    this.pending = 0;
    // Editable: what is drawn may differ from the pieces (typed since drawn).
    this.editable = false;
    this.edited = false;
    this.onEdit = null;
    this.above = document.createElement('div');
    this.below = document.createElement('div');
    this.above.className = 'text-view-space';
    this.below.className = 'text-view-space';
    this.above.contentEditable = 'false';
    this.below.contentEditable = 'false';
    views.set(element, this);
    element.addEventListener('scroll', () => this.schedule(), { passive: true });
    element.addEventListener('input', () => this.readBack());
    // A paste, and typing over Ctrl+A's selection, change text that is not
    // drawn: the view makes those changes itself.
    element.addEventListener('paste', (event) => {
      if (!this.editable) return;
      event.preventDefault();
      this.replaceSelection(event.clipboardData?.getData('text/plain') ?? '');
    });
    element.addEventListener('beforeinput', (event) => {
      if (!this.editable || !this.whole || !coversAll(this.element)) return;
      event.preventDefault();
      const typed = event.inputType.startsWith('insert') ? event.data ?? event.dataTransfer?.getData('text/plain') ?? '' : '';
      this.replaceSelection(event.inputType === 'insertParagraph' || event.inputType === 'insertLineBreak' ? '\n' : typed);
    });
    // Ctrl+A in the box selects its text alone, as in a field.
    element.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      if (event.key?.toLowerCase() === 'a') {
        event.preventDefault();
        this.selectAll();
      } else if (this.editable && !event.shiftKey && (event.key === 'Home' || event.key === 'End')) {
        // To the text's ends, not the drawn part's.
        event.preventDefault();
        this.caretTo(event.key === 'Home' ? 0 : this.text.length);
      }
    });
    if (typeof ResizeObserver === 'function') {
      new ResizeObserver(() => {
        if (this.element.clientWidth !== this.width) this.guess();
        this.schedule();
      }).observe(element);
    }
  }

  // Shows `text` from its top.
  show(text) {
    this.text = text;
    this.ends = pieceEnds(text);
    this.heights = new Float64Array(this.ends.length);
    this.measured = new Uint8Array(this.ends.length);
    this.whole = false;
    this.edited = false;
    for (const piece of this.drawn.values()) piece?.remove();
    this.drawn.clear();
    this.guess();
    this.element.scrollTop = 0;
    if (text === '') this.element.replaceChildren();
    else this.draw();
    this.schedule();
  }

  // Makes the box take typing (or read-only again), with `onEdit(view)` told
  // after each change.
  edit(on, onEdit = null) {
    this.editable = on;
    this.onEdit = onEdit;
    if (on) this.element.contentEditable = 'plaintext-only';
    else this.element.removeAttribute('contenteditable');
    this.element.setAttribute('aria-readonly', on ? 'false' : 'true');
    if (this.edited) this.recut();
    for (const piece of this.drawn.values()) piece?.remove();
    this.drawn.clear();
    this.draw();
  }

  // The drawn range of pieces, [first, last]; null when nothing is drawn.
  drawnRange() {
    if (this.drawn.size === 0) return null;
    const keys = [...this.drawn.keys()];
    return [Math.min(...keys), Math.max(...keys)];
  }

  // The text drawn now, as the box holds it (the spaces hold none).
  drawnText() {
    let text = '';
    for (const node of this.element.childNodes) if (node !== this.above && node !== this.below) text += node.textContent;
    return text;
  }

  // After a change typed in the box: the drawn pieces' text replaced by what
  // the box holds, as one piece.
  readBack() {
    if (!this.editable) return;
    const range = this.drawnRange();
    const held = this.drawnText();
    if (!range) {
      // Typed into an empty box.
      this.text = held;
      this.ends = held === '' ? [] : [held.length];
      this.heights = Float64Array.of(this.element.clientHeight || this.lineHeight || 20);
      this.measured = new Uint8Array(this.ends.length);
      this.sum();
      if (held !== '') this.drawn.set(0, null);
      this.edited = held !== '';
      this.onEdit?.(this);
      return;
    }
    const [first, last] = range;
    const start = this.startOf(first);
    const end = this.ends[last];
    const delta = held.length - (end - start);
    this.text = this.text.slice(0, start) + held + this.text.slice(end);
    const height = this.tops[last + 1] - this.tops[first];
    const ends = this.ends.slice(0, first);
    ends.push(end + delta);
    for (let i = last + 1; i < this.ends.length; i += 1) ends.push(this.ends[i] + delta);
    const merge = (array, value) => {
      const merged = new array.constructor(ends.length);
      merged.set(array.subarray(0, first));
      merged[first] = value;
      merged.set(array.subarray(last + 1), first + 1);
      return merged;
    };
    this.heights = merge(this.heights, height);
    this.measured = merge(this.measured, 1);
    this.ends = ends;
    this.sum();
    // The one piece the drawn ones became stands for what the box holds.
    this.drawn.clear();
    this.drawn.set(first, null);
    this.edited = true;
    this.onEdit?.(this);
  }

  // The caret's offset in the text, when it is in the box.
  caretOffset() {
    const selection = document.getSelection();
    if (!selection || selection.rangeCount === 0 || !this.element.contains(selection.focusNode)) return null;
    const range = this.drawnRange();
    if (!range) return null;
    const before = document.createRange();
    before.setStart(this.element, 0);
    before.setEnd(selection.focusNode, selection.focusOffset);
    let skipped = 0;
    for (const space of [this.above, this.below]) if (before.intersectsNode(space)) skipped += space.textContent.length;
    return this.startOf(range[0]) + before.toString().length - skipped;
  }

  // Puts the caret at `offset` of the text, if that part is drawn.
  placeCaret(offset) {
    const walker = document.createTreeWalker(this.element, NodeFilter.SHOW_TEXT);
    const range = this.drawnRange();
    if (!range) return;
    let at = this.startOf(range[0]);
    // A caret scrolled out of what is drawn is not kept.
    if (offset < at || offset > this.ends[range[1]]) return;
    let last = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (this.above.contains(node) || this.below.contains(node)) continue;
      if (offset < at + node.length) {
        document.getSelection()?.collapse(node, offset - at);
        return;
      }
      at += node.length;
      last = node;
    }
    if (last) document.getSelection()?.collapse(last, last.length);
  }

  // The piece typed into, cut again and drawn anew, the caret kept.
  recut() {
    const range = this.drawnRange();
    this.edited = false;
    if (!range) return;
    const caret = this.caretOffset();
    const [first] = range;
    const start = this.startOf(first);
    const end = this.ends[first];
    const inner = pieceEnds(this.text.slice(start, end)).map((e) => e + start);
    const ends = [...this.ends.slice(0, first), ...inner, ...this.ends.slice(first + 1)];
    const spread = (array) => {
      const next = new array.constructor(ends.length);
      next.set(array.subarray(0, first));
      next.set(array.subarray(first + 1), first + inner.length);
      return next;
    };
    this.heights = spread(this.heights);
    this.measured = spread(this.measured);
    this.ends = ends;
    // The new pieces' heights: guessed, then measured once drawn.
    this.guess();
    for (const node of [...this.element.childNodes]) if (node !== this.above && node !== this.below) node.remove();
    this.drawn.clear();
    this.draw();
    if (caret !== null) this.placeCaret(caret);
  }

  // The selection's ends as offsets of the text, the whole text after Ctrl+A.
  selectionOffsets() {
    if (this.whole && coversAll(this.element)) return [0, this.text.length];
    const selection = document.getSelection();
    const range = this.drawnRange();
    if (!selection || selection.rangeCount === 0 || !range) return [this.text.length, this.text.length];
    const offsetOf = (node, offset) => {
      if (!this.element.contains(node)) return null;
      const before = document.createRange();
      before.setStart(this.element, 0);
      before.setEnd(node, offset);
      return this.startOf(range[0]) + before.toString().length;
    };
    const a = offsetOf(selection.anchorNode, selection.anchorOffset);
    const b = offsetOf(selection.focusNode, selection.focusOffset);
    if (a === null || b === null) return [this.text.length, this.text.length];
    return [Math.min(a, b), Math.max(a, b)];
  }

  // The selection replaced by `inserted`, the caret after it; the browser's
  // undo does not reach back over this change.
  replaceSelection(inserted) {
    if (this.edited) this.readBack();
    const [start, end] = this.selectionOffsets();
    const text = this.text.slice(0, start) + inserted + this.text.slice(end);
    this.show(text);
    this.caretTo(start + inserted.length);
    this.onEdit?.(this);
  }

  // Scrolls to `offset` of the text and puts the caret there.
  caretTo(offset) {
    if (this.edited) this.recut();
    if (this.ends.length === 0) {
      this.element.focus();
      return;
    }
    let piece = 0;
    while (piece < this.ends.length - 1 && this.ends[piece] < offset) piece += 1;
    const box = this.element;
    box.scrollTop = offset >= this.text.length ? box.scrollHeight : Math.max(0, this.tops[piece] - box.clientHeight / 2);
    this.draw();
    box.focus({ preventScroll: true });
    this.placeCaret(offset);
    this.schedule();
  }

  // Ctrl+A: the whole text, drawn or not.
  selectAll() {
    this.whole = true;
    document.getSelection()?.selectAllChildren(this.element);
  }

  startOf(i) {
    return i === 0 ? 0 : this.ends[i - 1];
  }

  // Guesses the heights of the pieces not measured at the box's width (all of
  // them when the width changed).
  guess() {
    const box = this.element;
    const style = box.isConnected ? getComputedStyle(box) : null;
    const width = box.clientWidth;
    const inner = style ? width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) : 0;
    const line = style ? parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5 : 0;
    const laid = inner > 0 && line > 0;
    if (laid && width !== this.width) this.measured.fill(0);
    if (laid) {
      this.width = width;
      this.lineHeight = line;
    }
    const lineHeight = this.lineHeight || 20;
    // Monospace text: about 0.6 em a character.
    const perRow = Math.max(8, Math.floor((inner > 0 ? inner : 600) / ((style ? parseFloat(style.fontSize) : 13) * 0.6)));
    for (let i = 0; i < this.ends.length; i += 1) {
      if (!this.measured[i]) this.heights[i] = rowsOf(this.text, this.startOf(i), this.ends[i], perRow) * lineHeight;
    }
    this.sum();
  }

  sum() {
    const tops = new Float64Array(this.ends.length + 1);
    for (let i = 0; i < this.ends.length; i += 1) tops[i + 1] = tops[i] + this.heights[i];
    this.tops = tops;
  }

  // The first piece whose bottom is below `y`.
  pieceAt(y) {
    let low = 0;
    let high = this.ends.length - 1;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.tops[mid + 1] <= y) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  // The first and last pieces to draw for the box's scroll offset.
  wantedRange() {
    const box = this.element;
    const screen = box.clientHeight || UNLAID_HEIGHT;
    return [this.pieceAt(Math.max(0, box.scrollTop - MARGIN * screen)), this.pieceAt(box.scrollTop + (1 + MARGIN) * screen)];
  }

  // Puts the pieces near the visible part into the box, and only them.
  draw() {
    const box = this.element;
    if (this.ends.length === 0) return;
    if (this.edited) {
      // What was typed stays as the browser left it while it is all there is to draw.
      const [first, last] = this.wantedRange();
      const range = this.drawnRange();
      if (range && first === range[0] && last === range[1]) return;
      this.recut();
      return;
    }
    // A click since Ctrl+A made another selection.
    this.whole = this.whole && coversAll(box);
    const [first, last] = this.wantedRange();
    for (const [i, piece] of this.drawn) {
      if (i < first || i > last) {
        piece.remove();
        this.drawn.delete(i);
      }
    }
    const wanted = [this.above];
    for (let i = first; i <= last; i += 1) {
      let piece = this.drawn.get(i);
      if (!piece) {
        piece = document.createElement('span');
        piece.append(...isolatedText(this.text.slice(this.startOf(i), this.ends[i])).filter((p) => p !== null));
        // An editable text's last line feed leaves a line to type on, as in a
        // text area; the break holds no text of its own.
        if (this.editable && i === this.ends.length - 1 && this.text.endsWith('\n')) piece.append(document.createElement('br'));
        this.drawn.set(i, piece);
      }
      wanted.push(piece);
    }
    wanted.push(this.below);
    // Only what changed moves: a drawn piece stays where it is.
    let cursor = box.firstChild;
    for (const node of wanted) {
      if (node === cursor) cursor = cursor.nextSibling;
      else box.insertBefore(node, cursor);
    }
    while (cursor) {
      const next = cursor.nextSibling;
      cursor.remove();
      cursor = next;
    }
    this.above.style.height = `${this.tops[first]}px`;
    this.below.style.height = `${this.tops[this.ends.length] - this.tops[last + 1]}px`;
    if (this.whole) document.getSelection()?.selectAllChildren(box);
  }

  // Draws again after the next layout, with the drawn pieces measured.
  schedule() {
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.settle();
    });
  }

  settle() {
    const box = this.element;
    if (!box.isConnected || box.clientHeight === 0 || this.ends.length === 0) return;
    if (box.clientWidth !== this.width) this.guess();
    const top = box.scrollTop;
    const anchor = this.pieceAt(top);
    const intoAnchor = top - this.tops[anchor];
    let changed = false;
    for (const [i, piece] of this.drawn) {
      // The piece typed into keeps the height it had until it is cut again.
      if (!piece) continue;
      const rects = piece.getClientRects();
      if (rects.length === 0) {
        this.measured[i] = 1;
        continue;
      }
      const height = rects[rects.length - 1].bottom - rects[0].top;
      if (!this.measured[i] || Math.abs(height - this.heights[i]) > 0.5) {
        changed = changed || Math.abs(height - this.heights[i]) > 0.5;
        this.heights[i] = height;
        this.measured[i] = 1;
      }
    }
    if (changed) {
      this.sum();
      // The text under the top edge stays where it was.
      box.scrollTop = this.tops[anchor] + intoAnchor;
    }
    this.draw();
    // Pieces drawn for the first time are measured at the next frame.
    if (changed || [...this.drawn.keys()].some((i) => !this.measured[i])) this.schedule();
  }
}
