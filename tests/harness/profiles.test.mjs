import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, symlinkSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, replies } from './client.mjs';

const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });
const ok = (result) => ({ ok: true, result });
const failed = (code, detail) => ({ ok: false, error: { code, detail } });
const notChosen = failed('pathNotAllowed', "fichier non choisi par l'utilisateur pendant cette session");

function setup() {
  const env = freshHome();
  const app = join(env.XDG_CONFIG_HOME, 'fr.veilmaskwright');
  return { env, app, profiles: join(app, 'profils'), files: env.home };
}
const run = (calls, { env }) => replies(calls, { env });
const profile = (name, config = {}) => ({ name, config });
const save = (p) => ({ cmd: 'profile_save', args: { profile: p } });
const admit = (list, path) => ({ cmd: '__admit', args: { list, path } });

test('a start creates the application folder with an empty journal; listing creates the profiles folder', async () => {
  const s = setup();
  const r = await run([{ cmd: 'profiles_list' }], s);
  assert.deepEqual(strip(r[0]), ok([]));
  assert.equal(readFileSync(join(s.app, 'temporaires.txt'), 'utf8'), '');
  assert.deepEqual(readdirSync(s.profiles), []);
});

test('save, list in name order, delete', async () => {
  const s = setup();
  const r = await run(
    [
      save(profile('Beta', { normalize: true })),
      save(profile('alpha')),
      save(profile('Émile')),
      { cmd: 'profiles_list' },
      { cmd: 'profile_delete', args: { name: 'Beta' } },
      { cmd: 'profile_delete', args: { name: 'never saved' } },
      { cmd: 'profiles_list' },
    ],
    s,
  );
  assert.deepEqual(r.slice(0, 3).map(strip), [ok(null), ok(null), ok(null)]);
  const listed = r[3].result;
  assert.deepEqual(listed.map((p) => p.name), ['alpha', 'Beta', 'Émile']);
  assert.equal(listed[1].version, 1);
  assert.equal(listed[1].config.normalize, true);
  assert.deepEqual(r.slice(4, 6).map(strip), [ok(null), ok(null)]);
  assert.deepEqual(r[6].result.map((p) => p.name), ['alpha', 'Émile']);
  assert.deepEqual(readdirSync(s.profiles).sort(), ['alpha.json', 'Émile.json']);
  // The stored file is the pretty form, without a final line feed.
  const text = readFileSync(join(s.profiles, 'alpha.json'), 'utf8');
  assert.ok(text.startsWith('{\n  "name": "alpha",\n'), text);
  assert.ok(!text.endsWith('\n'));
  assert.deepEqual(JSON.parse(text), r[6].result[0]);
});

test('names that look like paths stay inside the profiles folder; long names save', async () => {
  const s = setup();
  const names = ['../x', '/', 'a\u0000b', '.', '..', '...', 'é'.repeat(300), '\u{20000}'.repeat(100)];
  const r = await run([...names.map((n) => save(profile(n))), { cmd: 'profiles_list' }], s);
  assert.deepEqual(r.slice(0, names.length).map(strip), names.map(() => ok(null)));
  assert.deepEqual(readdirSync(s.app).sort(), ['profils', 'temporaires.txt']);
  const files = readdirSync(s.profiles);
  assert.equal(files.length, names.length - 1); // "/" and "." share "_.json"
  for (const f of files) assert.ok(!f.startsWith('.') && Buffer.byteLength(f) <= 255, f);
  assert.equal(r[names.length].result.length, names.length - 1);
});

test('a malformed or missing profile argument gets the argument text and writes nothing', async () => {
  const s = setup();
  const r = await run(
    [
      save({ name: 'x', config: { columns: 5 } }),
      { cmd: 'profile_save', args: {} },
      { cmd: 'profile_delete', args: { name: 3 } },
      { cmd: 'profile_export', args: { profile: profile('x') } },
      { cmd: 'profile_export', args: { path: '/nowhere', profile: 'x' } },
      { cmd: 'profile_import', args: {} },
      { cmd: 'profiles_list' },
    ],
    s,
  );
  const text = (i) => (assert.equal(typeof r[i].error, 'string', JSON.stringify(r[i])), r[i].error);
  assert.ok(text(0).startsWith('invalid args `profile` for command `profile_save`: '), r[0].error);
  assert.equal(text(1), 'invalid args `profile` for command `profile_save`: command profile_save missing required key profile');
  assert.ok(text(2).startsWith('invalid args `name` for command `profile_delete`: '));
  assert.equal(text(3), 'invalid args `path` for command `profile_export`: command profile_export missing required key path');
  assert.ok(text(4).startsWith('invalid args `profile` for command `profile_export`: '));
  assert.equal(text(5), 'invalid args `path` for command `profile_import`: command profile_import missing required key path');
  assert.deepEqual(strip(r[6]), ok([]));
});

test('export and import need a chosen path and touch nothing without it', async () => {
  const s = setup();
  const target = join(s.files, 'out.json');
  const source = join(s.files, 'in.json');
  writeFileSync(source, JSON.stringify(profile('imported')));
  const r = await run(
    [
      { cmd: 'profile_export', args: { path: target, profile: profile('p') } },
      admit('read', target), // chosen for reading only
      { cmd: 'profile_export', args: { path: target, profile: profile('p') } },
      { cmd: 'profile_import', args: { path: source } },
      admit('write', source), // chosen for writing only
      { cmd: 'profile_import', args: { path: source } },
      { cmd: 'profiles_list' },
    ],
    s,
  );
  assert.deepEqual([r[0], r[2], r[3], r[5]].map(strip), [notChosen, notChosen, notChosen, notChosen]);
  assert.ok(!existsSync(target));
  assert.deepEqual(strip(r[6]), ok([]));
});

test('export writes the stored bytes through the journal; import of it gives the same profile', async () => {
  const s = setup();
  const target = join(s.files, 'export.json');
  writeFileSync(target, 'old content');
  const p = profile('Export me', { normalize: true, words: [{ word: 'Jean', replacement: 'P1' }] });
  const r = await run(
    [
      save(p),
      admit('write', target),
      { cmd: 'profile_export', args: { path: target, profile: p } },
      { cmd: 'profile_delete', args: { name: 'Export me' } },
      admit('read', target),
      { cmd: 'profile_import', args: { path: target } },
      { cmd: 'profiles_list' },
    ],
    s,
  );
  assert.deepEqual(strip(r[2]), ok(null));
  const exported = readFileSync(target, 'utf8');
  assert.deepEqual(readdirSync(s.files).filter((f) => f.endsWith('.tmp')), []);
  assert.equal(readFileSync(join(s.app, 'temporaires.txt'), 'utf8'), '');
  assert.equal(r[5].ok, true, JSON.stringify(r[5]));
  assert.deepEqual(r[6].result, [r[5].result]);
  assert.equal(readFileSync(join(s.profiles, 'Export me.json'), 'utf8'), exported);
  assert.equal(r[5].result.config.words[0].word, 'Jean');
});

test('export to a folder that does not exist fails and creates nothing', async () => {
  const s = setup();
  const target = join(s.files, 'absent', 'x.json');
  const r = await run([admit('write', target), { cmd: 'profile_export', args: { path: target, profile: profile('x') } }], s);
  assert.deepEqual(strip(r[1]), failed('fileNotFound', 'fichier introuvable'));
  assert.ok(!existsSync(join(s.files, 'absent')));
});

test('export onto a chosen FIFO, or a link to one, is refused and leaves the FIFO in place', async () => {
  const s = setup();
  const fifo = join(s.files, 'pipe');
  const link = join(s.files, 'pipe-link.json');
  execFileSync('mkfifo', [fifo]);
  symlinkSync(fifo, link);
  const r = await run(
    [
      admit('write', fifo),
      admit('write', link),
      { cmd: 'profile_export', args: { path: fifo, profile: profile('x') } },
      { cmd: 'profile_export', args: { path: link, profile: profile('x') } },
    ],
    s,
  );
  const refused = failed('io', "erreur de lecture ou d'écriture : ce n'est pas un fichier ordinaire");
  assert.deepEqual([r[2], r[3]].map(strip), [refused, refused]);
  assert.ok(lstatSync(fifo).isFIFO());
  assert.ok(lstatSync(link).isSymbolicLink());
  assert.deepEqual(readdirSync(s.files).filter((f) => f.endsWith('.tmp')), []);
  assert.equal(readFileSync(join(s.app, 'temporaires.txt'), 'utf8'), '');
});

test('import refuses what is not a profile with badProfile and stores nothing', async () => {
  const s = setup();
  const cases = [
    ['broken.json', '{"name": "x",\n  "config": '],
    ['not-json.json', 'hello'],
    ['no-name.json', '{"config": {}}'],
    ['no-config.json', '{"name": "x"}'],
    ['bad-columns.json', '{"name": "x", "config": {"columns": 5}}'],
  ];
  for (const [name, text] of cases) writeFileSync(join(s.files, name), text);
  const calls = [];
  for (const [name] of cases) calls.push(admit('read', join(s.files, name)), { cmd: 'profile_import', args: { path: join(s.files, name) } });
  calls.push({ cmd: 'profiles_list' });
  const r = await run(calls, s);
  for (let i = 0; i < cases.length; i++) {
    const reply = r[2 * i + 1];
    assert.equal(reply.ok, false, cases[i][0]);
    assert.equal(reply.error.code, 'badProfile', cases[i][0]);
    assert.ok(reply.error.detail.startsWith('profil invalide : '), reply.error.detail);
  }
  assert.match(r[1].error.detail, / at line 2 column \d+$/);
  assert.deepEqual(strip(r[r.length - 1]), ok([]));
  assert.deepEqual(readdirSync(s.profiles), []);
});

test('a file larger than any profile is refused as tooBig before it is read', async () => {
  const s = setup();
  const limit = 30 * 2 ** 20;
  // Sparse files: their length costs nothing on the disk, and one the import
  // read would cost its length in memory.
  const cases = [
    ['at-limit.json', limit, 'badProfile'],
    ['over-limit.json', limit + 1, 'tooBig'],
    ['huge.json', 3 * 2 ** 30, 'tooBig'],
  ];
  for (const [name, size] of cases) {
    writeFileSync(join(s.files, name), '');
    truncateSync(join(s.files, name), size);
  }
  const calls = [];
  for (const [name] of cases) calls.push(admit('read', join(s.files, name)), { cmd: 'profile_import', args: { path: join(s.files, name) } });
  const r = await run(calls, s);
  for (const [i, [name, , code]] of cases.entries()) assert.equal(r[2 * i + 1].error?.code, code, name);
  assert.deepEqual(r[3].error, { code: 'tooBig', detail: 'fichier trop volumineux pour être un profil (plus de 30 Mio)' });
  assert.equal(existsSync(s.profiles), false); // nothing stored
});

test('import accepts other encodings, fills defaults, stores the pretty form and replaces a same name', async () => {
  const s = setup();
  const utf16 = join(s.files, 'utf16.json');
  const compact = JSON.stringify({ name: 'Même', config: { normalize: true } });
  writeFileSync(utf16, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(compact, 'utf16le')]));
  const r = await run(
    [
      save(profile('Même', { globalValues: true })),
      admit('read', utf16),
      { cmd: 'profile_import', args: { path: utf16 } },
      { cmd: 'profiles_list' },
    ],
    s,
  );
  assert.equal(r[2].ok, true, JSON.stringify(r[2]));
  assert.equal(r[2].result.name, 'Même');
  assert.equal(r[2].result.version, 1);
  assert.equal(r[2].result.config.normalize, true);
  assert.deepEqual(r[3].result, [r[2].result]);
  const stored = readFileSync(join(s.profiles, 'Même.json'), 'utf8');
  assert.ok(stored.startsWith('{\n  "name": "Même",\n  "version": 1,'), stored);
});

test('a corrupted file in the profiles folder is passed over by the listing', async () => {
  const s = setup();
  mkdirSync(s.profiles, { recursive: true });
  writeFileSync(join(s.profiles, 'corrupted.json'), '{"name": "c", "config": [');
  writeFileSync(join(s.profiles, 'latin1.json'), Buffer.from('{"name":"\xe9","config":{}}', 'latin1'));
  const r = await run([save(profile('fine')), { cmd: 'profiles_list' }], s);
  assert.deepEqual(r[1].result.map((p) => p.name), ['fine']);
});

test('the start settles the journal and sweeps stale temporary files', async () => {
  const s = setup();
  mkdirSync(s.profiles, { recursive: true });
  const past = (seconds) => new Date(Date.now() - seconds * 1000);
  const file = (path, age) => (writeFileSync(path, 'x'), utimesSync(path, past(age), past(age)), path);
  const staleElsewhere = file(join(s.files, '.export.csv.77-1.tmp'), 600);
  const youngElsewhere = file(join(s.files, '.export.csv.77-2.tmp'), 590); // the exact limit is a unit test's
  const notTemp = file(join(s.files, 'export.csv'), 1000);
  const staleProfile = file(join(s.profiles, '.p.json.77-3.tmp'), 700);
  const youngProfile = file(join(s.profiles, '.p.json.77-4.tmp'), 10);
  const link = join(s.files, '.link.csv.77-5.tmp');
  symlinkSync(staleElsewhere, link);
  const journal = join(s.app, 'temporaires.txt');
  writeFileSync(journal, [staleElsewhere, youngElsewhere, notTemp, link, join(s.files, '.gone.csv.77-6.tmp')].join('\r\n'));
  const r = await run([{ cmd: 'profiles_list' }], s);
  assert.deepEqual(strip(r[0]), ok([]));
  assert.equal(readFileSync(journal, 'utf8'), youngElsewhere + '\n');
  assert.deepEqual(
    [staleElsewhere, youngElsewhere, notTemp, staleProfile, youngProfile].map(existsSync),
    [false, true, true, false, true],
  );
  assert.ok(readdirSync(s.files).includes('.link.csv.77-5.tmp'));
});
