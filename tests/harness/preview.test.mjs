// preview: the split of a document under the page's settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { replies } from './client.mjs';

const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });
const none = { mac: false, ip: false };

// Loads each text and previews it with its settings; gives the preview replies.
async function previews(cases) {
  const calls = [];
  cases.forEach(([text, split], i) => {
    calls.push({ cmd: 'load_text', args: { text, name: `t${i}` } });
    calls.push({ cmd: 'preview', args: { id: i + 1, split } });
  });
  const r = await replies(calls);
  return r.filter((_, i) => i % 2 === 1).map(strip);
}

test('each separator kind: detected with its confidence, or explicit with 1.0', async () => {
  const cases = [
    ['id,name\n1,Ann\n2,Bob\n', { hasHeader: true }, { kind: 'comma' }, 1, ['id', 'name'], [['1', 'Ann'], ['2', 'Bob']]],
    ['a;b\n1,5;2,5\n3,5;4,5\n', {}, { kind: 'semicolon' }, 1, null, [['a', 'b'], ['1,5', '2,5'], ['3,5', '4,5']]],
    ['x\ty\tz\n1\t\t3\n', {}, { kind: 'tab' }, 1, null, [['x', 'y', 'z'], ['1', '', '3']]],
    ['a|b\nc|d\n', {}, { kind: 'pipe' }, 1, null, [['a', 'b'], ['c', 'd']]],
    ['name   size\nfoo    12\nbar baz  3\n', { hasHeader: true }, { kind: 'spaces', min: 2 }, 1, ['name', 'size'], [['foo', '12'], ['bar baz', '3']]],
    ['one two\nthree four\n', {}, { kind: 'spaces', min: 1 }, 1, null, [['one', 'two'], ['three', 'four']]],
    ['one\ntwo\n', {}, { kind: 'spaces', min: 2 }, 0, null, [['one'], ['two']]],
    ['ab  cd    ef\nabcdefghijkl\n', { separator: { kind: 'fixed', positions: [10, 0, 4, 4] } }, { kind: 'fixed', positions: [10, 0, 4, 4] }, 1, null, [['ab', 'cd', 'ef'], ['abcd', 'efghij', 'kl']]],
    ['a::b::c\n', { separator: { kind: 'custom', value: '::' } }, { kind: 'custom', value: '::' }, 1, null, [['a', 'b', 'c']]],
    ['a;b;c\nd;e\n', { separator: { kind: 'comma' } }, { kind: 'comma' }, 1, null, [['a;b;c'], ['d;e']]],
  ];
  const r = await previews(cases.map(([text, split]) => [text, split]));
  cases.forEach(([, , separator, confidence, header, cells], i) => {
    assert.ok(r[i].ok, JSON.stringify(r[i]));
    const p = r[i].result;
    assert.deepEqual(p.separator, separator, `case ${i}`);
    assert.equal(p.confidence, confidence, `case ${i}`);
    assert.deepEqual(p.header, header, `case ${i}`);
    assert.deepEqual(p.rows.map((row) => row.cells), cells, `case ${i}`);
  });
});

test('the confidence is the float share of agreeing lines, written with its shortest digits', async () => {
  const lines = [];
  for (let i = 0; i < 200; i++) lines.push(i % 40 < 37 ? `a${i};b;c` : `lone${i}`);
  const r = await previews([[lines.join('\n'), {}]]);
  assert.deepEqual(r[0].result.separator, { kind: 'semicolon' });
  assert.equal(r[0].result.confidence, 0.925);
});

test('an empty document previews as one empty column', async () => {
  const r = await previews([['', {}], ['\n \n', { hasHeader: true }]]);
  assert.deepEqual(r[0], {
    ok: true,
    result: {
      separator: { kind: 'spaces', min: 2 }, confidence: 0, ncols: 1, maxCols: 1, header: null, rows: [],
      totalRecords: 0, irregularCount: 0, irregularLines: [], hints: [none], rawLines: [], headerSuspect: false,
    },
  });
  assert.deepEqual([r[1].result.totalRecords, r[1].result.header, r[1].result.rawLines], [2, null, ['', ' ']]);
});

test('irregular lines: counted over the whole document, the first twenty listed', async () => {
  const lines = [];
  for (let k = 1; k <= 50; k++) lines.push(k % 2 === 1 ? `a${k};b;c;d` : `a${k};b;c`);
  for (let k = 51; k <= 55; k++) lines.push(`a${k};b;c`);
  lines.push('   ');
  for (let k = 57; k <= 60; k++) lines.push(`a${k};b;c;d`);
  const r = await previews([[lines.join('\n') + '\n', { separator: { kind: 'semicolon' } }]]);
  const p = r[0].result;
  assert.equal(p.ncols, 3);
  assert.equal(p.maxCols, 4);
  assert.equal(p.totalRecords, 60);
  assert.equal(p.irregularCount, 29);
  assert.deepEqual(p.irregularLines, Array.from({ length: 20 }, (_, i) => 2 * i + 1));
  assert.equal(p.rows.length, 50);
  assert.deepEqual(p.rows.slice(0, 3).map((row) => [row.lineNo, row.irregular]), [[1, true], [2, false], [3, true]]);
  assert.deepEqual(p.rows.at(-1).lineNo, 50);
  assert.equal(p.hints.length, 4);
  assert.equal(p.rawLines.length, 51);
});

test('a tie between two field counts goes to the larger one', async () => {
  const lines = [];
  for (let k = 0; k < 30; k++) lines.push('a,b,c', 'a,b,c,d');
  const r = await previews([[lines.join('\n'), { separator: { kind: 'comma' } }]]);
  assert.deepEqual([r[0].result.ncols, r[0].result.irregularCount], [4, 30]);
});

test('a header that looks like data is flagged', async () => {
  const cases = [
    ['2024-01-02;12:30;+33 6 12 34 56 78', true],
    ['Ventes 2024;Total', false],
    ['1 234,56', true],
    ['12;x', true],
    ['3,5 €', false],
    ['12;3', true],
    ['ann@example.com;Nom', true],
    ['Nom;10.0.0.1', true],
    ['Nom;fe80::1', true],
    ['001A2B3C4D5E', true],
    ['001A2B3C4D5G', false],
    ['00-1A-2B-3C-4D-5E', true],
    ['Nom;Prénom', false],
    ['"1/2";x', true],
  ];
  const r = await previews(cases.map(([header]) => [`${header}\nv;w\n`, { separator: { kind: 'semicolon' }, hasHeader: true }]));
  assert.deepEqual(r.map((x) => x.result.headerSuspect), cases.map(([, s]) => s));
  assert.deepEqual(r[13].result.header, ['1/2', 'x']);
  const off = await previews([['2024-01-02;x\n1;2\n', { separator: { kind: 'semicolon' } }]]);
  assert.deepEqual([off[0].result.header, off[0].result.headerSuspect], [null, false]);
});

test('column hints: at least 60 % of the non-empty values of the shown rows', async () => {
  const col = (values) => values.map((v) => `x;${v}`).join('\n');
  const mac = (i) => `00:1a:2b:3c:4d:${(0x10 + i).toString(16)}`;
  const cases = [
    [col([...[0, 1, 2, 3, 4, 5].map(mac), 'a', 'b', 'c', 'd']), { mac: true, ip: false }],
    [col([...[0, 1, 2, 3, 4].map(mac), 'a', 'b', 'c', 'd', 'e']), none],
    [col(['10.0.0.1', '10.0.0.2', '2001:db8::1', '', '', 'x']), { mac: false, ip: true }],
    [col(['001A2B3C4D5E', 'AABBCCDDEEFF', '10.0.0.1']), { mac: true, ip: false }],
    [col(['00:1a:2b:3c:4d:5e 10.0.0.1', '00:1a:2b:3c:4d:5f 10.0.0.2']), { mac: true, ip: false }],
    [col(['', '', '']), none],
  ];
  const r = await previews(cases.map(([text]) => [text, { separator: { kind: 'semicolon' } }]));
  assert.deepEqual(r.map((x) => x.result.hints[1]), cases.map(([, h]) => h));
  assert.deepEqual(r.map((x) => x.result.hints[0]), cases.map(() => none));
});

test('records, raw lines and the header search follow the settings', async () => {
  const r = await previews([
    ['a,b\n"x\ny",z\nc,d\n', { separator: { kind: 'comma' } }],
    ['a,b\n"x\ny",z\nc,d\n', { separator: { kind: 'comma' }, quotes: false }],
    ['junk1\njunk2\n\njunk3;x\nh1;h2\n\n1;2\n', { separator: { kind: 'semicolon' }, hasHeader: true, skipLines: 3 }],
    ['a;b;c;d\n1;2\n3;4\n', { separator: { kind: 'semicolon' }, hasHeader: true }],
    ['{"a": [1, 2]}\n', {}],
  ]);
  const [quoted, unquoted, skipped, wideHeader, jsonDoc] = r.map((x) => x.result);
  assert.deepEqual(quoted.rows, [
    { lineNo: 1, cells: ['a', 'b'], irregular: false },
    { lineNo: 2, cells: ['x\ny', 'z'], irregular: false },
    { lineNo: 4, cells: ['c', 'd'], irregular: false },
  ]);
  assert.deepEqual([quoted.rawLines, quoted.totalRecords], [['a,b', '"x', 'y",z', 'c,d'], 3]);
  assert.deepEqual(unquoted.rows.map((row) => row.cells), [['a', 'b'], ['"x'], ['y"', 'z'], ['c', 'd']]);
  assert.deepEqual(unquoted.irregularLines, [2]);
  assert.deepEqual(skipped.header, ['junk3', 'x']);
  assert.deepEqual(skipped.rows.map((row) => [row.lineNo, row.cells]), [[5, ['h1', 'h2']], [7, ['1', '2']]]);
  assert.deepEqual([skipped.totalRecords, skipped.irregularCount, skipped.rawLines.length], [7, 0, 7]);
  assert.deepEqual([wideHeader.header, wideHeader.maxCols, wideHeader.hints.length], [['a', 'b', 'c', 'd'], 2, 2]);
  assert.equal(jsonDoc.rows.length, 1);
});

test('only fifty rows and skipLines + 51 raw lines are shown of a long document', async () => {
  const text = Array.from({ length: 500 }, (_, i) => `${i};v`).join('\r\n');
  const r = await previews([[text, { separator: { kind: 'semicolon' }, skipLines: 4, hasHeader: true }]]);
  const p = r[0].result;
  assert.deepEqual([p.rows.length, p.rows[0].lineNo, p.header, p.totalRecords], [50, 6, ['4', 'v'], 500]);
  assert.deepEqual([p.rawLines.length, p.rawLines[0], p.rawLines.at(-1)], [55, '0;v', '54;v']);
});

test('preview refuses an unknown or closed document and malformed settings', async () => {
  const r = await replies([
    { cmd: 'preview', args: { id: 99, split: {} } },
    { cmd: 'load_text', args: { text: 'a;b', name: 'x' } },
    { cmd: 'close_doc', args: { id: 1 } },
    { cmd: 'preview', args: { id: 1, split: {} } },
    { cmd: 'preview', args: { id: 1 } },
    { cmd: 'preview', args: { id: 1, split: { separator: { kind: 'bogus' } } } },
    { cmd: 'preview', args: { id: -1, split: {} } },
  ]);
  const notFound = { ok: false, error: { code: 'notFound', detail: 'élément introuvable' } };
  assert.deepEqual([strip(r[0]), strip(r[3])], [notFound, notFound]);
  assert.equal(r[4].error, 'invalid args `split` for command `preview`: command preview missing required key split');
  assert.ok(r[5].error.startsWith('invalid args `split` for command `preview`: '), r[5].error);
  assert.equal(r[6].error, 'invalid args `id` for command `preview`: invalid value: integer `-1`, expected u32');
});

test('a record of half a million fields lists a screenful of them and says so', async () => {
  const wide = 'a;'.repeat(500_000);
  const long = 'x' + 'é'.repeat(100_000);
  const r = await previews([
    [wide, { separator: { kind: 'semicolon' } }],
    [`${wide}\n1;2\n3;4\n`, {}],
    [`${long};b\n`, { separator: { kind: 'semicolon' }, hasHeader: true }],
    ['a;b\n1;2\n', {}],
  ]);
  const [line, firstRow, longHeader, plain] = r.map((x) => x.result);
  assert.deepEqual(
    [line.ncols, line.maxCols, line.totalRecords, line.rows[0].cells.length, line.hints.length, line.rawLines[0].length, line.truncated],
    [500_001, 500_001, 1, 1000, 1000, 16384, true],
  );
  assert.deepEqual(
    [firstRow.ncols, firstRow.maxCols, firstRow.irregularCount, firstRow.irregularLines, firstRow.rows[0].irregular, firstRow.hints.length, firstRow.truncated],
    [2, 500_001, 1, [1], true, 1000, true],
  );
  assert.equal(Buffer.byteLength(longHeader.header[0]), 4095);
  assert.ok(long.startsWith(longHeader.header[0]));
  assert.deepEqual([longHeader.header[1], longHeader.maxCols, longHeader.rows, longHeader.truncated], ['b', 1, [], true]);
  assert.equal('truncated' in plain, false);
});
