// The pure rules of step 3 and of the mapping-table card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pendingDecision,
  firstPending,
  irregularLineList,
  unrecognizedLineList,
  overflowLineList,
  progressPercent,
  hasWork,
  documentsToRun,
  withResult,
  exportChoice,
  choiceToSend,
  freshSelection,
  followSelection,
  preferredFormat,
  formatToSend,
  kindLabel,
  passwordProblem,
  untouched,
} from '../../../ui/src/views/anonymize/results/results_logic.js';

const range = (n) => Array.from({ length: n }, (_, i) => i + 1);

test('a pending decision: irregular lines first, then unrecognised cells, then none', () => {
  const stats = { irregularCount: 2, cellsUnrecognized: 1 };
  const cases = [
    [{ stats }, 'irregularPending'],
    [{ stats, irregularChoice: 'kept' }, 'unrecognizedPending'],
    [{ stats, irregularChoice: 'removed', unrecognizedChoice: 'replaced' }, null],
    [{ stats: { irregularCount: 0, cellsUnrecognized: 0 } }, null],
    [{ stats: { irregularCount: 0, cellsUnrecognized: 3 }, unrecognizedChoice: 'kept' }, null],
  ];
  for (const [result, expected] of cases) assert.equal(pendingDecision(result), expected);
  const results = [cases[2][0], cases[1][0], cases[0][0]];
  assert.deepEqual(firstPending(results), { result: cases[1][0], pending: 'unrecognizedPending' });
  assert.equal(firstPending([cases[2][0]]), null);
});

test('line lists: 20 numbers then "…" above 20, overflow lists 10 without one', () => {
  const fmt = (n) => `#${n}`;
  assert.equal(irregularLineList({ irregularCount: 25, irregularLines: range(25) }, fmt), `${range(20).map(fmt).join(', ')}…`);
  assert.equal(irregularLineList({ irregularCount: 20, irregularLines: range(20) }, fmt), range(20).map(fmt).join(', '));
  // The count decides the ellipsis for irregular lines, even when the list is cut short.
  assert.equal(irregularLineList({ irregularCount: 30, irregularLines: range(20) }, String).endsWith('…'), true);
  assert.equal(unrecognizedLineList({ unrecognizedLines: range(21) }, String).endsWith('20…'), true);
  assert.equal(unrecognizedLineList({ unrecognizedLines: [4, 9] }, String), '4, 9');
  assert.equal(overflowLineList({ overflowLines: range(15) }, String), range(10).join(', '));
});

test('progress percentage', () => {
  const cases = [
    [{ done: 0, total: 0 }, 0],
    [{ done: 7, total: 3 }, 100],
    [{ done: 1, total: 3 }, 33],
    [{ done: 2, total: 3 }, 67],
    [null, 0],
  ];
  for (const [progress, pct] of cases) assert.equal(progressPercent(progress), pct, JSON.stringify(progress));
});

test('something to do: rules of the document kind, a non-blank word, an enabled detection', () => {
  const base = { columns: [], jsonRules: [], words: [], patterns: [{ kind: 'email', enabled: false }] };
  const text = { kind: 'text' };
  const json = { kind: 'json' };
  assert.equal(hasWork(text, base), false);
  assert.equal(hasWork(text, { ...base, columns: [{ index: 0 }] }), true);
  assert.equal(hasWork(json, { ...base, columns: [{ index: 0 }] }), false);
  assert.equal(hasWork(json, { ...base, jsonRules: [{ path: 'a' }] }), true);
  assert.equal(hasWork(text, { ...base, words: [{ word: ' \u00a0\t' }] }), false);
  assert.equal(hasWork(text, { ...base, words: [{ word: ' x ' }] }), true);
  assert.equal(hasWork(text, { ...base, patterns: [{ kind: 'ip', enabled: true }] }), true);
});

test('documents of a run and the order of results', () => {
  const docs = [{ id: 1 }, { id: 2 }, { id: 3 }];
  assert.deepEqual(documentsToRun(docs, 2, false), [{ id: 2 }]);
  assert.deepEqual(documentsToRun(docs, 2, true), docs);
  assert.deepEqual(documentsToRun(docs, 9, false), []);
  assert.deepEqual(documentsToRun(docs, null, [3, 9, 1]), [{ id: 3 }, { id: 1 }]);

  const results = [{ resultId: 1, docId: 1 }, { resultId: 2, docId: 2 }];
  const next = withResult(results, { resultId: 3, docId: 1 });
  assert.deepEqual(next.map((r) => r.resultId), [2, 3]);
  assert.equal(results.length, 2, 'the list given is left alone');
});

test('column choices', () => {
  assert.equal(exportChoice(undefined), null);
  assert.equal(exportChoice({ columns: undefined, sel: null }), null);
  assert.equal(exportChoice({ columns: null, sel: null }), null);
  const columns = { names: ['a', 'b', 'c'], hasHeader: false };
  const sel = freshSelection(columns);
  assert.deepEqual(sel, { columns: [true, true, true], header: false });
  sel.columns[1] = false;
  assert.deepEqual(exportChoice({ columns, sel }), { columns: [0, 2], header: false });
  assert.deepEqual(freshSelection({ names: ['x'], hasHeader: true }).header, true);
  sel.columns = [false, false, false];
  assert.deepEqual(exportChoice({ columns, sel }).columns, []);
});

test('a selection follows the columns a decision leaves', () => {
  const names = (n, hasHeader = true) => ({ names: Array.from({ length: n }, (_, i) => `c${i}`), hasHeader });
  const cases = [
    [names(2), null, { columns: [true, true], header: true }],
    [names(2), { columns: [true, false, true, true], header: true }, { columns: [true, false], header: true }],
    [names(4), { columns: [false, true], header: false }, { columns: [false, true, true, true], header: false }],
    [names(2, false), { columns: [true, true], header: true }, { columns: [true, true], header: false }],
  ];
  for (const [columns, previous, expected] of cases) assert.deepEqual(followSelection(columns, previous), expected, JSON.stringify(previous));
});

test('a choice of every column and the header is sent as no choice', () => {
  const named = { names: ['a', 'b'], hasHeader: true };
  const bare = { names: ['a', 'b'], hasHeader: false };
  const cases = [
    [named, [true, true], true, null],
    [named, [true, true], false, { columns: [0, 1], header: false }],
    [named, [true, false], true, { columns: [0], header: true }],
    [bare, [true, true], false, null],
    [bare, [false, true], false, { columns: [1], header: false }],
    [bare, [false, false], false, { columns: [], header: false }],
  ];
  for (const [columns, on, header, sent] of cases)
    assert.deepEqual(choiceToSend({ columns, sel: { columns: on, header } }), sent, JSON.stringify([columns, on, header]));
  assert.equal(choiceToSend({ columns: null, sel: null }), null);
});

test('output formats', () => {
  for (const [stored, format] of [['excel', 'excel'], ['markdown', 'markdown'], ['csv', 'csv'], [null, 'csv'], ['pdf', 'csv'], ['EXCEL', 'csv']])
    assert.equal(preferredFormat(stored), format);
  assert.equal(formatToSend('markdown', null), 'csv');
  assert.equal(formatToSend('markdown', { columns: [0], header: true }), 'markdown');
});

test('kind labels', () => {
  assert.deepEqual(kindLabel('num:CLIENT_'), { key: 'table.kindNum', values: { text: 'CLIENT_' } });
  assert.deepEqual(kindLabel('rand:8'), { key: 'table.kindRand', values: {} });
  assert.deepEqual(kindLabel('mac'), { key: 'table.kind_mac', values: {} });
  assert.deepEqual(kindLabel('other'), { key: 'table.kind_other', values: {} });
});

test('password rules, the first that fails', () => {
  const cases = [
    ['', '', true, 'password.empty'],
    ['', '', false, 'password.empty'],
    ['abc', 'abd', true, 'password.mismatch'],
    ['a-long-password', 'another-one-too', true, 'password.mismatch'],
    ['abc', 'abc', true, 'password.short'],
    ['1234567', '1234567', true, 'password.short'],
    ['12345678', '12345678', true, null],
    // UTF-16 code units: four emoji are eight units.
    ['😀😀😀😀', '😀😀😀😀', true, null],
    ['x', '', false, null],
  ];
  for (const [first, second, confirm, key] of cases) assert.equal(passwordProblem(first, second, confirm), key, `${first}/${second}/${confirm}`);
});

test('a result is untouched when no rule replaced, cleared or removed anything', () => {
  const none = { cellsReplaced: 0, cellsCleared: 0, columnsDeleted: 0, globalReplaced: 0, wordsReplaced: 0, patternsReplaced: 0, newEntries: 0 };
  assert.equal(untouched(none), true);
  assert.equal(untouched({}), true, 'counts left out count as none');
  for (const name of ['cellsReplaced', 'cellsCleared', 'columnsDeleted', 'globalReplaced', 'wordsReplaced', 'patternsReplaced']) {
    assert.equal(untouched({ ...none, [name]: 1 }), false, name);
  }
  // Entries made by another file of the run change nothing in this one.
  assert.equal(untouched({ ...none, newEntries: 4 }), true);
});
