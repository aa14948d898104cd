// The restoration record and its report chips.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  restorationFrom, unknownChips, nearChips, ambiguousChips, sharedChips, LIST_LIMIT, READ_ONLY_FROM, answerFigures, pastedAnswer,
} from '../../../ui/src/views/reidentify/reid_logic.js';

test('the record keeps the text sent and the reply, and each list shows at most 50 chips', () => {
  const unknown = Array.from({ length: 60 }, (_, i) => `NOM_${i + 1}`);
  const reid = restorationFrom('in', {
    restoredId: 9,
    text: 'out',
    replaced: 3,
    unknown,
    near: [{ found: 'NOM 1', expected: 'NOM_1' }],
    ambiguous: [{ replacement: 'A', original: 'Anne' }],
  });
  assert.equal(reid.input, 'in');
  assert.equal(reid.restoredId, 9);
  assert.equal(reid.output, 'out');
  assert.equal(reid.replaced, 3);
  assert.equal(reid.unknown.length, 60);
  assert.equal(LIST_LIMIT, 50);
  assert.deepEqual(unknownChips(reid), unknown.slice(0, 50).map((id) => [id]));
  assert.deepEqual(nearChips(reid), [['NOM 1', ' ≈ ', 'NOM_1']]);
  assert.deepEqual(ambiguousChips(reid), [['A', ' → ', 'Anne']]);
});

// A replacement held back because the table gives it to several values is
// told apart from the short ones: it is not too short.
test('a replacement standing for several values is its own list', () => {
  const reid = restorationFrom('in', {
    text: 'in',
    ambiguous: [
      { replacement: 'ABC', original: 'Xavier' },
      { replacement: 'MOT_2', original: 'Nice' },
      { replacement: 'MOT_2', original: 'Paris' },
      { replacement: 'NOM_1', original: 'Alice' },
      { replacement: 'NOM_1', original: 'Carole' },
    ],
  });
  assert.deepEqual(ambiguousChips(reid), [['ABC', ' → ', 'Xavier']]);
  assert.deepEqual(sharedChips(reid), [['MOT_2', ' → ', 'Nice', ' · ', 'Paris'], ['NOM_1', ' → ', 'Alice', ' · ', 'Carole']]);
  assert.equal(reid.shared.length, 2);
  assert.equal(restorationFrom('x', { text: 'x' }).shared.length, 0);
});

test('a reply missing its lists gives empty lists, not a failure later', () => {
  const reid = restorationFrom('x', { text: 'x' });
  assert.deepEqual([reid.replaced, reid.unknown, reid.near, reid.ambiguous], [0, [], [], []]);
});

test('the id of the restored text is kept only when it is an integer', () => {
  for (const [restoredId, kept] of [[1, 1], [4294967295, 4294967295], [undefined, null], ['3', null], [2.5, null], [null, null]]) {
    assert.equal(restorationFrom('x', { restoredId, text: 'x' }).restoredId, kept, String(restoredId));
  }
});

test('a long answer\'s figures: its UTF-8 size and its lines, whatever ends them', () => {
  const cases = [
    ['', 0, 0],
    ['a', 1, 1],
    ['a\n', 2, 1],
    ['a\nb', 3, 2],
    ['a\r\nb\r\n', 6, 2],
    ['a\rb\rc', 5, 3],
    ['\n\n', 2, 2],
    ['é€', 5, 1],
    ['😀\nx', 6, 2],
  ];
  for (const [text, bytes, lines] of cases) {
    assert.deepEqual(answerFigures(text), { bytes, lines }, JSON.stringify(text));
    assert.equal(bytes, Buffer.byteLength(text), JSON.stringify(text));
  }
});

test('a paste takes the text area\'s place only when, line ends written as the text area writes them, it is long', () => {
  const long = 'x'.repeat(READ_ONLY_FROM - 2);
  const cases = [
    ['x'.repeat(READ_ONLY_FROM - 1), null],
    ['\r\n'.repeat(READ_ONLY_FROM - 1), null],
    [`${long}\r\n\r`, `ab${long}\n\nef`],
    [`${long}yz`, `ab${long}yzef`],
  ];
  for (const [pasted, answer] of cases) assert.equal(pastedAnswer('abcdef', 2, 4, pasted), answer, `${pasted.length} characters`);
});
