// save_result and save_results_to_dir: admission, refusals, the source's
// encoding and line ends, the names of a folder save and what it reports
// when a write fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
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
      written: ['cp1252_crlf_pseudonymise.csv'], existing: [], unmappable: ['cp1252_crlf_pseudonymise.csv'], failed: [],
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
      written: names, existing: [], unmappable: [], failed: [],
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
      written: [], existing: ['x_pseudonymise.csv', 'y_pseudonymise.csv'], unmappable: [], failed: [],
    });
    assert.deepEqual(readdirSync(dir).sort(), ['x_pseudonymise.csv', 'y_pseudonymise.csv']);
    assert.equal(readFileSync(join(dir, 'x_pseudonymise.csv'), 'utf8'), 'old');
    assert.deepEqual(await s.ok('save_results_to_dir', { resultIds: [a, x], dir, overwrite: true }), {
      written: ['a_pseudonymise.csv', 'x_pseudonymise.csv'], existing: [], unmappable: [], failed: [],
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
      written: [], existing: [], unmappable: [], failed: [],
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

test('a document name too long for a file name gives a shorter name that saves', async () => {
  await withSession(async (s) => {
    // 240 characters, 244 bytes: with the suffix it would pass the 255-byte limit.
    const long = '\u00e9'.repeat(4) + 'n'.repeat(232) + '.csv';
    const id = await resultOf(s, 'un\n', long);
    const other = await resultOf(s, 'deux\n', long);
    const name = await s.ok('suggested_name', { resultId: id });
    assert.ok(Buffer.byteLength(name) <= 255 && name.endsWith('_pseudonymise.csv'), name);
    const path = await admittedFile(s, name);
    assert.deepEqual(await s.ok('save_result', { resultId: id, path }), { encodingLabel: 'UTF-8', unmappable: false });
    assert.equal(readFileSync(path, 'utf8'), 'un\n');

    const dir = await admittedDir(s);
    const saved = await s.ok('save_results_to_dir', { resultIds: [id, other], dir, overwrite: false });
    assert.equal(saved.written.length, 2, JSON.stringify(saved));
    assert.equal(saved.written[0], name);
    assert.ok(saved.written[1].endsWith('_pseudonymise_2.csv') && Buffer.byteLength(saved.written[1]) <= 255);
    assert.deepEqual(saved.failed, []);
    assert.deepEqual(saved.written.map((n) => readFileSync(join(dir, n), 'utf8')), ['un\n', 'deux\n']);
  });
});

test('a failed write is reported with its name and reason; the other files are written', async () => {
  await withSession(async (s) => {
    const ids = [await resultOf(s, 'one\n', 'first.csv'), await resultOf(s, 'two\n', 'second.csv'),
      await resultOf(s, 'three\n', 'last.csv')];
    const dir = await admittedDir(s);
    // The second write meets a full disk.
    await s.ok('__fail_write', { after: 1, errno: 28 });
    const saved = await s.ok('save_results_to_dir', { resultIds: ids, dir, overwrite: false });
    assert.deepEqual(saved.written, ['first_pseudonymise.csv', 'last_pseudonymise.csv']);
    assert.deepEqual(saved.failed.map(({ name, code, osError }) => [name, code, osError]),
      [['second_pseudonymise.csv', 'io', 28]]);
    assert.match(saved.failed[0].detail, /\(os error 28\)$/);
    assert.deepEqual(readdirSync(dir).sort(), ['first_pseudonymise.csv', 'last_pseudonymise.csv']);
  });
});

// Root may mount a small file system; elsewhere the disk cannot be filled for real.
function smallDisk(bytes) {
  const dir = freshDir();
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${bytes}`, 'tmpfs', dir], { stdio: 'ignore' });
    return dir;
  } catch {
    return null;
  }
}

test('a full disk: the small result is written, the large one is named as failed and leaves no file', async (t) => {
  const dir = smallDisk(2 << 20);
  if (!dir) return t.skip('no tmpfs can be mounted here');
  try {
    await withSession(async (s) => {
      const small = await resultOf(s, 'petit\n', 'petit.csv');
      const large = await resultOf(s, 'y\n'.repeat(3 << 19), 'grand.csv');
      await s.ok('__admit', { list: 'folder', path: dir });
      const saved = await s.ok('save_results_to_dir', { resultIds: [small, large], dir, overwrite: false });
      assert.deepEqual(saved.written, ['petit_pseudonymise.csv']);
      assert.deepEqual(saved.failed.map(({ name, osError }) => [name, osError]), [['grand_pseudonymise.csv', 28]]);
      // No partial file, no temporary one.
      assert.deepEqual(readdirSync(dir), ['petit_pseudonymise.csv']);
      assert.equal(readFileSync(join(dir, 'petit_pseudonymise.csv'), 'utf8'), 'petit\n');
    });
  } finally {
    execFileSync('umount', [dir]);
  }
});
