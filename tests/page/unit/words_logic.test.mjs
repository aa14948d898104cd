// Numbering of new word rows and what counts as a word to replace.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newWordRow, wordsToReplace } from '../../../ui/src/views/words/words_logic.js';

test('new rows number their replacement after the rows already there', () => {
  const words = [];
  for (let i = 0; i < 3; i += 1) words.push(newWordRow(words));
  assert.deepEqual(words.map((w) => w.replacement), ['MOT_1', 'MOT_2', 'MOT_3']);
  assert.ok(words.every((w) => w.word === ''));
  words.shift();
  words.push(newWordRow(words));
  assert.deepEqual(words.map((w) => w.replacement), ['MOT_2', 'MOT_3', 'MOT_3']);
});

test('only rows whose word is not blank count as words to replace', () => {
  const rows = (...texts) => texts.map((word) => ({ word, replacement: 'X' }));
  const cases = [
    [rows(), 0],
    [rows('', ' ', '\t\n'), 0],
    [rows('\u00a0\u2003\u3000'), 0], // no-break, em and ideographic spaces are white space too
    [rows('Dupont', '', ' Martin '), 2],
    [rows('\u200b'), 1], // a zero-width space is not White_Space: it can be matched
  ];
  for (const [words, n] of cases) assert.equal(wordsToReplace(words), n, JSON.stringify(words));
});
