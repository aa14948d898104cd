// save_result and save_results_to_dir: admission, refusals, the source's
// encoding and line ends, and the names of a folder save.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runHarness } from './client.mjs';
import { withSession } from './session.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'results');
const semicolon = { separator: { kind: 'semicolon' }, hasHeader: true };
const fakeMac = { split: semicolon, columns: [{ index: 1, mode: { type: 'fakeMac' } }] };
const PENDING = 'k;mac\nbad\nb;n/a\n';

let channels = 0;
async function resultOf(s, text, name = 'r.csv', config = {}) {
  const doc = await s.ok('load_text', { text, name });
  return (await s.ok('anonymize', { id: doc.id, config, onProgress: { __channel: ++channels } })).resultId;
}
const freshDir = () => mkdtempSync(join(tmpdir(), 'velisk-save-'));
async function admittedFile(s, name = 'out.csv') {
  const path = join(freshDir(), name);
  await s.ok('__admit', { list: 'write', path });
  return path;
}
async function admittedDir(s) {
  const dir = freshDir();
  await s.ok('__admit', { list: 'folder', path: dir });
  return dir;
}
const saveAll = (s, resultIds, dir, overwrite = false, extra = {}) =>
  s.call('save_results_to_dir', { resultIds, dir, overwrite, ...extra });

test('save_result checks the path before the result, and writes nothing when refused', async () => {
  await withSession(async (s) => {
    const pending = await resultOf(s, PENDING, 'p.csv', fakeMac);
    const unadmitted = join(freshDir(), 'x.csv');
    const readOnly = join(freshDir(), 'r.csv');
    await s.ok('__admit', { list: 'read', path: readOnly });
    const target = await admittedFile(s);
    const cases = [
      [999, unadmitted, 'pathNotAllowed'],
      [pending, readOnly, 'pathNotAllowed'],
      [999, target, 'notFound'],
      [pending, target, 'irregularPending'],
    ];
    for (const [resultId, path, error] of cases) {
      const r = await s.call('save_result', { resultId, path, choice: null });
      assert.equal(r.error?.code, error, `${resultId} ${path}`);
      assert.equal(existsSync(path), false);
    }
    await s.ok('resolve_irregular', { resultId: pending, remove: true });
    assert.equal((await s.call('save_result', { resultId: pending, path: target })).error?.code, 'unrecognizedPending');
  });
});

test('a Windows-1252 CRLF source is saved in Windows-1252 with CRLF; a character outside it becomes a reference', async () => {
  await withSession(async (s) => {
    const source = join(fixtures, 'cp1252_crlf.csv');
    await s.ok('__admit', { list: 'read', path: source });
    const doc = (await s.ok('open_files', { paths: [source] })).docs[0];
    const run = async (config) => (await s.ok('anonymize', { id: doc.id, config, onProgress: { __channel: ++channels } })).resultId;
    const bytes = readFileSync(source);

    const plain = await run({ split: semicolon });
    const path = await admittedFile(s);
    assert.deepEqual(await s.ok('save_result', { resultId: plain, path, choice: null }), {
      encodingLabel: 'Windows-1252', unmappable: false,
    });
    assert.deepEqual(readFileSync(path), bytes);

    const arrow = await run({ split: semicolon, columns: [{ index: 0, mode: { type: 'fixed', value: 'A\u2192\u20ac' } }] });
    assert.deepEqual(await s.ok('save_result', { resultId: arrow, path }), { encodingLabel: 'Windows-1252', unmappable: true });
    assert.deepEqual(readFileSync(path), Buffer.from('nom;ville\r\nA&#8594;\x80;Paris\r\nA&#8594;\x80;Z\x80rich\r\n', 'latin1'));

    const dir = await admittedDir(s);
    assert.deepEqual(await s.ok('save_results_to_dir', { resultIds: [arrow], dir, overwrite: false }), {
      written: ['cp1252_crlf_pseudonymise.csv'], existing: [], unmappable: ['cp1252_crlf_pseudonymise.csv'],
    });
  });
});

test('UTF-8 and UTF-16 sources never report unmappable; a decided result is saved with its resolved text', async () => {
  await withSession(async (s) => {
    const utf16 = join(freshDir(), 'u16.txt');
    writeFileSync(utf16, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('a\u2192b\r\n', 'utf16le')]));
    await s.ok('__admit', { list: 'read', path: utf16 });
    const doc = (await s.ok('open_files', { paths: [utf16] })).docs[0];
    const fromUtf16 = (await s.ok('anonymize', { id: doc.id, config: {}, onProgress: { __channel: ++channels } })).resultId;
    const path = await admittedFile(s, 'u16.txt');
    assert.deepEqual(await s.ok('save_result', { resultId: fromUtf16, path }), { encodingLabel: 'UTF-16 LE', unmappable: false });
    assert.deepEqual(readFileSync(path), readFileSync(utf16));

    const decided = await resultOf(s, PENDING, 'p.csv', fakeMac);
    await s.ok('resolve_irregular', { resultId: decided, remove: true });
    await s.ok('resolve_unrecognized', { resultId: decided, replace: true });
    const out = await admittedFile(s);
    assert.deepEqual(await s.ok('save_result', { resultId: decided, path: out }), { encodingLabel: 'UTF-8', unmappable: false });
    assert.equal(readFileSync(out, 'utf8'), 'k;mac\nb;MAC_1\n');
  });
});

test('a folder save names repeats with _2, _3 whatever their case, and writes every result', async () => {
  await withSession(async (s) => {
    const ids = [
      await resultOf(s, 'a1\n', 'a.csv'), await resultOf(s, 'a2\n', 'a.csv'), await resultOf(s, 'a3\n', 'a.csv'),
      await resultOf(s, 'D\n', 'Data.csv'), await resultOf(s, 'd\n', 'data.csv'), await resultOf(s, 'x\n', '..\\x'),
    ];
    const dir = await admittedDir(s);
    const names = ['a_pseudonymise.csv', 'a_pseudonymise_2.csv', 'a_pseudonymise_3.csv', 'Data_pseudonymise.csv',
      'data_pseudonymise_2.csv', 'x_pseudonymise.txt', 'x_pseudonymise_2.txt'];
    assert.deepEqual(await s.ok('save_results_to_dir', { resultIds: [...ids, ids[5]], dir, overwrite: false, choices: null }), {
      written: names, existing: [], unmappable: [],
    });
    assert.deepEqual(readdirSync(dir).sort(), [...names].sort());
    const texts = ['a1\n', 'a2\n', 'a3\n', 'D\n', 'd\n', 'x\n', 'x\n'];
    names.forEach((name, i) => assert.equal(readFileSync(join(dir, name), 'utf8'), texts[i], name));
  });
});

test('existing targets: nothing written unless overwrite, and a folder counts as one', async () => {
  await withSession(async (s) => {
    const a = await resultOf(s, 'new a\n', 'a.csv');
    const x = await resultOf(s, 'new x\n', 'x.csv');
    const y = await resultOf(s, 'new y\n', 'y.csv');
    const dir = await admittedDir(s);
    writeFileSync(join(dir, 'x_pseudonymise.csv'), 'old');
    mkdirSync(join(dir, 'y_pseudonymise.csv'));
    assert.deepEqual(await s.ok('save_results_to_dir', { resultIds: [a, x, y], dir, overwrite: false }), {
      written: [], existing: ['x_pseudonymise.csv', 'y_pseudonymise.csv'], unmappable: [],
    });
    assert.deepEqual(readdirSync(dir).sort(), ['x_pseudonymise.csv', 'y_pseudonymise.csv']);
    assert.equal(readFileSync(join(dir, 'x_pseudonymise.csv'), 'utf8'), 'old');
    assert.deepEqual(await s.ok('save_results_to_dir', { resultIds: [a, x], dir, overwrite: true }), {
      written: ['a_pseudonymise.csv', 'x_pseudonymise.csv'], existing: [], unmappable: [],
    });
    assert.equal(readFileSync(join(dir, 'x_pseudonymise.csv'), 'utf8'), 'new x\n');
  });
});

test('a folder save refuses as a whole before writing anything', async () => {
  await withSession(async (s) => {
    const done = await resultOf(s, 'ok\n', 'ok.csv');
    const pending = await resultOf(s, PENDING, 'p.csv', fakeMac);
    const dir = await admittedDir(s);
    const unadmitted = freshDir();
    const cases = [
      [[], unadmitted, true, 'pathNotAllowed'],
      [[done], unadmitted, false, 'pathNotAllowed'],
      [[done, 999], dir, false, 'notFound'],
      [[done, pending], dir, true, 'irregularPending'],
    ];
    for (const [resultIds, folder, overwrite, error] of cases)
      assert.equal((await saveAll(s, resultIds, folder, overwrite)).error?.code, error, JSON.stringify(resultIds));
    assert.deepEqual(readdirSync(dir), []);
    assert.deepEqual(await s.ok('save_results_to_dir', { resultIds: [], dir, overwrite: false }), {
      written: [], existing: [], unmappable: [],
    });
  });
});

test('malformed arguments are refused with the argument text', async () => {
  const cases = [
    [{ cmd: 'save_result', args: { resultId: 1 } },
      'invalid args `path` for command `save_result`: command save_result missing required key path'],
    [{ cmd: 'save_results_to_dir', args: { resultIds: [1, -2], dir: '/tmp', overwrite: false } },
      'invalid args `resultIds` for command `save_results_to_dir`: invalid value: integer `-2`, expected u32'],
    [{ cmd: 'save_results_to_dir', args: { resultIds: [], dir: '/tmp' } },
      'invalid args `overwrite` for command `save_results_to_dir`: command save_results_to_dir missing required key overwrite'],
  ];
  const out = await runHarness(cases.map(([c]) => c));
  cases.forEach(([, error], i) => assert.deepEqual(out.replies.get(i + 1).error, error));
});

test('a column choice narrows a delimited result in its own layout; a JSON result ignores it', async () => {
  await withSession(async (s) => {
    const csv = await resultOf(s, 'n;v;w\r\na;1;x\r\n', 'c.csv', { split: semicolon });
    const doc = await s.ok('__load_document', { name: 'd.json', text: '{"a": 1}', json: true });
    const json = (await s.ok('anonymize', { id: doc, config: {}, onProgress: { __channel: ++channels } })).resultId;
    const choice = { columns: [2, 0], header: false };
    const path = await admittedFile(s);
    await s.ok('save_result', { resultId: csv, path, choice });
    assert.equal(readFileSync(path, 'utf8'), 'a;x\r\n');
    await s.ok('save_result', { resultId: json, path, choice });
    assert.equal(readFileSync(path, 'utf8'), '{"a": 1}');

    // Entry i is the choice of result i; the results beyond the list have none.
    const dir = await admittedDir(s);
    await s.ok('save_results_to_dir', { resultIds: [csv, json, csv], dir, overwrite: false, choices: [choice, choice] });
    assert.equal(readFileSync(join(dir, 'c_pseudonymise.csv'), 'utf8'), 'a;x\r\n');
    assert.equal(readFileSync(join(dir, 'd_pseudonymise.json'), 'utf8'), '{"a": 1}');
    assert.equal(readFileSync(join(dir, 'c_pseudonymise_2.csv'), 'utf8'), 'n;v;w\r\na;1;x\r\n');
    const r = await s.call('save_results_to_dir', { resultIds: [csv], dir, overwrite: true, choices: [{ columns: [0] }] });
    assert.equal(r.error, 'invalid args `choices` for command `save_results_to_dir`: missing field `header`');
    const bad = await s.call('save_results_to_dir', { resultIds: [csv], dir, overwrite: true, choices: 5 });
    assert.equal(bad.error, 'invalid args `choices` for command `save_results_to_dir`: invalid type: integer `5`, expected a sequence');
  });
});

test('a failed write ends the folder save; the files written before it stay', async () => {
  await withSession(async (s) => {
    const first = await resultOf(s, 'one\n', 'first.csv');
    const tooLong = await resultOf(s, 'two\n', 'n'.repeat(250) + '.csv');
    const last = await resultOf(s, 'three\n', 'last.csv');
    const dir = await admittedDir(s);
    const r = await saveAll(s, [first, tooLong, last], dir);
    assert.equal(r.error?.code, 'io', JSON.stringify(r.error));
    assert.deepEqual(readdirSync(dir), ['first_pseudonymise.csv']);
  });
});
