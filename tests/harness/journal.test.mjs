import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { linkSync, lstatSync, mkdirSync, readdirSync, readFileSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, runHarness } from './client.mjs';

// What may stand at the journal's path instead of a journal, how to put it
// there, and what must still be there afterwards. The start answers, nothing
// is written through it or over it, and journalled saves go on without it.
const strangers = [
  [
    "a link to a document of the user's",
    (journal, home) => {
      const document = join(home, 'notes.txt');
      writeFileSync(document, 'à garder\n');
      symlinkSync(document, journal);
      return () => {
        assert.equal(readlinkSync(journal), document);
        assert.equal(readFileSync(document, 'utf8'), 'à garder\n');
      };
    },
  ],
  [
    'a link that leads nowhere',
    (journal, home) => {
      symlinkSync(join(home, 'absent.txt'), journal);
      return () => {
        assert.equal(readlinkSync(journal), join(home, 'absent.txt'));
        assert.deepEqual(readdirSync(home).filter((n) => n.startsWith('absent')), []);
      };
    },
  ],
  [
    'a FIFO',
    (journal) => {
      execFileSync('mkfifo', [journal]);
      return () => assert.ok(lstatSync(journal).isFIFO());
    },
  ],
  [
    'a folder',
    (journal) => {
      mkdirSync(journal);
      writeFileSync(join(journal, 'inside'), 'x');
      return () => assert.deepEqual(readdirSync(journal), ['inside']);
    },
  ],
];

for (const [name, place] of strangers) {
  test(`${name} at the journal's path is left as it is; the start answers and saves go on`, async () => {
    const env = freshHome();
    const app = join(env.XDG_CONFIG_HOME, 'fr.veilmaskwright');
    mkdirSync(app, { recursive: true });
    const check = place(join(app, 'temporaires.txt'), env.home);
    const target = join(env.home, 'saved.txt');
    const table = join(env.home, 'table.csv');
    // A start that hangs on what stands there never answers: the bound turns
    // that into a failure instead of a test that runs until killed.
    const run = await runHarness(
      [
        { cmd: 'profiles_list' },
        { cmd: '__admit', args: { list: 'write', path: target } },
        { cmd: 'save_text', args: { path: target, text: 'enregistré' } },
        { cmd: '__admit', args: { list: 'write', path: table } },
        { cmd: 'table_export', args: { path: table, password: null } },
      ],
      { env, signal: AbortSignal.timeout(60_000) },
    );
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual([1, 2, 3, 4, 5].map((id) => run.replies.get(id)?.ok), [true, true, true, true, true]);
    assert.equal(run.stderr, '');
    assert.equal(readFileSync(target, 'utf8'), 'enregistré');
    assert.match(readFileSync(table, 'utf8'), /^\uFEFFidentifiant;/);
    check();
    // Nothing of the journal's own writes is left beside it.
    assert.deepEqual(readdirSync(app).filter((n) => n.endsWith('.tmp')), []);
  });
}

test('the journal is replaced whole, never written in place: another name of its file keeps its bytes', async () => {
  const env = freshHome();
  const app = join(env.XDG_CONFIG_HOME, 'fr.veilmaskwright');
  mkdirSync(app, { recursive: true });
  const journal = join(app, 'temporaires.txt');
  const document = join(env.home, 'notes.txt');
  writeFileSync(document, '/pas/un/fichier/temporaire\n');
  linkSync(document, journal);
  const target = join(env.home, 'saved.txt');
  const run = await runHarness(
    [
      { cmd: '__admit', args: { list: 'write', path: target } },
      { cmd: 'save_text', args: { path: target, text: 'x' } },
    ],
    { env },
  );
  assert.deepEqual([1, 2].map((id) => run.replies.get(id)?.ok), [true, true]);
  assert.equal(readFileSync(document, 'utf8'), '/pas/un/fichier/temporaire\n');
  assert.equal(readFileSync(journal, 'utf8'), '');
  assert.deepEqual(readdirSync(app), ['temporaires.txt']);
});

test('a new journal is private', async () => {
  const env = freshHome();
  const run = await runHarness([{ cmd: 'profiles_list' }], { env });
  assert.equal(run.replies.get(1)?.ok, true);
  const st = lstatSync(join(env.XDG_CONFIG_HOME, 'fr.veilmaskwright', 'temporaires.txt'));
  assert.ok(st.isFile());
  assert.equal(st.mode & 0o777, 0o600);
});
