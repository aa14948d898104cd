// The arithmetic of the fixed-width ruler: its lines, scale, and how clicks
// and keys change the list of limits. Limits are sorted, without repeats, and
// never 0 (a column ends after the p-th character).

export const RULER_LINES = 40;

export function rulerLines(rawLines) {
  return (rawLines ?? []).slice(0, RULER_LINES).map((line) => String(line).replaceAll('\t', '→'));
}

// Characters of the longest line, at least 10.
export function rulerWidth(lines) {
  return Math.max(10, ...lines.map((line) => Array.from(line).length));
}

// w + 1 characters; every multiple of 10 carries its number padded to 10.
export function scaleLine(w) {
  let out = '';
  for (let at = 0; at <= w; at += 10) out += String(at).padEnd(10, ' ');
  return out.slice(0, w + 1);
}

// The limit under a click `x` pixels right of the text's left edge.
export function clickPosition(x, charWidth, w) {
  if (!(charWidth > 0)) return 0;
  return Math.min(w, Math.max(0, Math.round(x / charWidth)));
}

const sorted = (list) => [...new Set(list)].sort((a, b) => a - b);

// A click at p: p = 0 is ignored (null); otherwise the limit toggles and the
// selection follows ({positions, selected}).
export function clickLimit(positions, p) {
  if (p === 0) return null;
  if (positions.includes(p)) return { positions: positions.filter((q) => q !== p), selected: null };
  return { positions: sorted([...positions, p]), selected: p };
}

// ArrowLeft (-1) or ArrowRight (+1) on the selected limit, held in 1..w; a
// target that is taken or unchanged leaves the list as it is.
export function moveLimit(positions, selected, step, w) {
  const target = Math.min(w, Math.max(1, selected + step));
  if (target === selected || positions.includes(target)) return { positions: [...positions], selected };
  return { positions: sorted(positions.map((q) => (q === selected ? target : q))), selected: target };
}

export function removeLimit(positions, selected) {
  return { positions: positions.filter((q) => q !== selected), selected: null };
}

// The caret moved by `step` characters, held in 1..w.
export function moveCaret(caret, step, w) {
  return Math.min(w, Math.max(1, (Number.isInteger(caret) ? caret : 1) + step));
}

// The keys of the ruler when no limit is selected: the arrows move the caret
// (Shift by ten), Home and End take it to the ends, Enter or Space set a limit
// at it or remove the one there. Gives {caret, change} ({positions, selected}
// or null), or null for a key the ruler leaves alone.
export function caretKey(positions, caret, key, shift, w) {
  const at = moveCaret(caret, 0, w);
  const steps = { ArrowLeft: -1, ArrowRight: 1 };
  if (key in steps) return { caret: moveCaret(at, steps[key] * (shift ? 10 : 1), w), change: null };
  if (key === 'Home') return { caret: 1, change: null };
  if (key === 'End') return { caret: w, change: null };
  if (key === 'Enter' || key === ' ') return { caret: at, change: clickLimit(positions, at) };
  return null;
}
