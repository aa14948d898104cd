// Numbering of new word rows and what counts as a word to replace.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newWordRow, wordsToReplace, duplicateReplacements } from '../../../ui/src/views/words/words_logic.js';

test('new rows number their replacement after the rows already there', () => {
  const words = [];
  for (let i = 0; i < 3; i += 1) words.push(newWordRow(words));
  assert.deepEqual(words.map((w) => w.replacement), ['MOT_1', 'MOT_2', 'MOT_3']);
  assert.ok(words.every((w) => w.word === ''));
});

// Two words with one replacement could not both be restored: a new row is
// offered one that no row holds, whatever was removed or typed before.
test('a new row is offered a replacement that no row holds', () => {
  const rows = (...replacements) => replacements.map((replacement) => ({ word: 'x', replacement }));
  const cases = [
    [rows('MOT_2'), 'MOT_3'], // Lyon, Paris added, Lyon removed
    [rows('MOT_2', 'MOT_3'), 'MOT_4'],
    [rows('MOT_1', 'MOT_3'), 'MOT_4'],
    [rows('MOT_3', 'MOT_2'), 'MOT_4'],
    [rows('MOT_5'), 'MOT_2'],
    [rows('VILLE', 'MOT_3', 'MOT_4'), 'MOT_5'],
    [rows('mot_2'), 'MOT_2'],
  ];
  for (const [words, offered] of cases) assert.equal(newWordRow(words).replacement, offered, JSON.stringify(words));
  // Add Lyon, add Paris, remove Lyon, add Nice: Paris and Nice differ.
  const words = [];
  words.push({ ...newWordRow(words), word: 'Lyon' });
  words.push({ ...newWordRow(words), word: 'Paris' });
  words.shift();
  words.push({ ...newWordRow(words), word: 'Nice' });
  assert.deepEqual(words.map((w) => w.replacement), ['MOT_2', 'MOT_3']);
  assert.equal(duplicateReplacements(words).size, 0);
});

test('a replacement that another word holds is a duplicate', () => {
  const rows = (...pairs) => pairs.map(([word, replacement]) => ({ word, replacement }));
  const cases = [
    [rows(['Paris', 'MOT_2'], ['Nice', 'MOT_2']), [0, 1]],
    [rows(['Paris', 'MOT_2'], ['Nice', 'MOT_3'], ['Lyon', 'MOT_2']), [0, 2]],
    [rows(['Paris', 'MOT_2'], ['', 'MOT_2']), []], // a blank word replaces nothing
    [rows(['Paris', 'MOT_2'], ['Nice', 'mot_2']), []],
    [rows(['Paris', ''], ['Nice', '']), []],
    [rows(['Paris', 'A'], ['Nice', 'A'], ['Lyon', 'B'], ['Caen', 'B']), [0, 1, 2, 3]],
  ];
  for (const [words, expected] of cases) {
    assert.deepEqual([...duplicateReplacements(words)].sort(), expected, JSON.stringify(words));
  }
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
