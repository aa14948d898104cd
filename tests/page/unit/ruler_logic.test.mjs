// The fixed-width ruler's arithmetic: lines, scale, clicks and keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rulerLines, rulerWidth, scaleLine, clickPosition, clickLimit, moveLimit, removeLimit, caretKey } from '../../../ui/src/views/anonymize/columns/ruler_logic.js';

test('lines, width and scale', () => {
  const lines = rulerLines(['a\tb', ...Array.from({ length: 50 }, (_, i) => `line ${i}`)]);
  assert.equal(lines.length, 40);
  assert.equal(lines[0], 'a→b');
  assert.equal(rulerWidth(['abc']), 10);
  assert.equal(rulerWidth(['😀'.repeat(12)]), 12, 'characters, not code units');
  assert.equal(scaleLine(10), '0         1');
  assert.equal(scaleLine(10).length, 11);
  assert.equal(scaleLine(25), '0         10        20    ');
});

test('a click sets or removes the limit under it', () => {
  const width = 8;
  assert.equal(clickPosition(0.4 * width, width, 30), 0);
  assert.equal(clickLimit([], 0), null, 'position 0 is ignored');
  assert.equal(clickPosition(12.6 * width, width, 30), 13);
  assert.equal(clickPosition(99 * width, width, 30), 30, 'held at the width');
  assert.equal(clickPosition(-5, width, 30), 0);
  const set = clickLimit([20, 4], 13);
  assert.deepEqual(set, { positions: [4, 13, 20], selected: 13 });
  assert.deepEqual(clickLimit(set.positions, 13), { positions: [4, 20], selected: null });
});

test('arrows move the selected limit, never onto another or outside 1..w', () => {
  assert.deepEqual(moveLimit([5, 6], 5, 1, 30), { positions: [5, 6], selected: 5 });
  assert.deepEqual(moveLimit([1, 9], 1, -1, 30), { positions: [1, 9], selected: 1 });
  assert.deepEqual(moveLimit([5, 9], 5, 1, 30), { positions: [6, 9], selected: 6 });
  assert.deepEqual(moveLimit([5, 9], 9, -1, 30), { positions: [5, 8], selected: 8 });
  assert.deepEqual(moveLimit([30], 30, 1, 30), { positions: [30], selected: 30 });
  assert.deepEqual(removeLimit([5, 9], 5), { positions: [9], selected: null });
});

test('the caret keys: arrows by one or ten held in 1..w, Home and End, Enter and Space toggle a limit at the caret', () => {
  const cases = [
    [[], 3, 'ArrowRight', false, { caret: 4, change: null }],
    [[], 3, 'ArrowLeft', true, { caret: 1, change: null }],
    [[], 18, 'ArrowRight', true, { caret: 20, change: null }],
    [[], 7, 'Home', false, { caret: 1, change: null }],
    [[], 7, 'End', false, { caret: 20, change: null }],
    [[4], 7, 'Enter', false, { caret: 7, change: { positions: [4, 7], selected: 7 } }],
    [[4, 7], 7, ' ', false, { caret: 7, change: { positions: [4], selected: null } }],
    // A caret from an older, wider document is held in the ruler.
    [[], 99, 'Enter', false, { caret: 20, change: { positions: [20], selected: 20 } }],
    [[], null, 'ArrowRight', false, { caret: 2, change: null }],
    [[], 3, 'a', false, null],
    [[], 3, 'Tab', false, null],
  ];
  for (const [positions, caret, key, shift, expected] of cases) {
    assert.deepEqual(caretKey(positions, caret, key, shift, 20), expected, `${key} at ${caret}`);
  }
});
