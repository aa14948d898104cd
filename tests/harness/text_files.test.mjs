// The clipboard copy of a text and the plain text files of the restoring view,
// with the text given itself or named by the id of a restoring.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withSession } from './session.mjs';

const notAllowed = { code: 'pathNotAllowed', detail: "fichier non choisi par l'utilisateur pendant cette session" };
const missing = { code: 'fileNotFound', detail: 'fichier introuvable' };
const notFound = { code: 'notFound', detail: 'élément introuvable' };

const scratch = () => mkdtempSync(join(tmpdir(), 'velisk-text-'));

test('copy_text puts the text on the clipboard unchanged, and a failure names its reason', async () => {
  await withSession(async (s) => {
    const text = 'ligne 1\r\nligne 2\n\u{1F600} é';
    assert.equal(await s.ok('copy_text', { text }), true);
    assert.equal(await s.ok('__clipboard', {}), text);
    assert.equal(await s.ok('copy_text', { text: '' }), true);
    assert.equal(await s.ok('__clipboard', {}), '');

    await s.ok('__clipboard', { fail: 'tenu par un autre programme' });
    const failed = await s.call('copy_text', { text: 'autre' });
    assert.deepEqual(failed.error, {
      code: 'clipboard',
      detail: 'copie dans le presse-papiers impossible : tenu par un autre programme',
    });
    assert.equal(await s.ok('__clipboard', {}), '');

    const bad = await s.call('copy_text', { text: 5 });
    assert.match(bad.error, /^invalid args `text` for command `copy_text`: invalid type: integer `5`/);
  });
});

test('read_text_file decodes the file it may read and refuses the others', async () => {
  const dir = scratch();
  const latin = join(dir, 'reponse.txt');
  writeFileSync(latin, Buffer.from('caf\xe9 \x80\r\nna\xefve', 'latin1'));
  const utf16 = join(dir, 'utf16.txt');
  writeFileSync(utf16, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('a\r\nb', 'utf16le')]));
  const empty = join(dir, 'vide.txt');
  writeFileSync(empty, '');
  const gone = join(dir, 'absent.txt');
  const unlisted = join(dir, 'autre.txt');
  writeFileSync(unlisted, 'x');
  const saveOnly = join(dir, 'sortie.txt');
  writeFileSync(saveOnly, 'x');

  await withSession(async (s) => {
    for (const p of [latin, utf16, empty, gone]) await s.ok('__admit', { list: 'read', path: p });
    await s.ok('__admit', { list: 'write', path: saveOnly });
    assert.equal(await s.ok('read_text_file', { path: latin }), 'café €\r\nnaïve');
    assert.equal(await s.ok('read_text_file', { path: utf16 }), 'a\r\nb');
    assert.equal(await s.ok('read_text_file', { path: empty }), '');
    assert.deepEqual((await s.call('read_text_file', { path: gone })).error, missing);
    assert.deepEqual((await s.call('read_text_file', { path: unlisted })).error, notAllowed);
    assert.deepEqual((await s.call('read_text_file', { path: saveOnly })).error, notAllowed);
  });
});

test('read_text_file refuses a file over 30 MiB before reading any of it, and reads one of 30 MiB', async () => {
  const limit = 31_457_280;
  const tooBig = { code: 'tooBig', detail: 'fichier trop volumineux pour être une réponse (plus de 30 Mio)' };
  const dir = scratch();
  // Sparse files: the size is there, the disk space is not.
  const [over, unreadable] = ['enorme.txt', 'illisible.txt'].map((name) => {
    const p = join(dir, name);
    writeFileSync(p, '');
    truncateSync(p, limit + 1);
    return p;
  });
  const exact = join(dir, 'juste.txt');
  writeFileSync(exact, Buffer.alloc(limit, 'a'));

  await withSession(async (s) => {
    for (const p of [over, unreadable, exact]) await s.ok('__admit', { list: 'read', path: p });
    assert.deepEqual((await s.call('read_text_file', { path: over })).error, tooBig);
    // A read would fail here: the refusal comes first, so nothing was read.
    await s.ok('__fail_read', { path: unreadable, errno: 5 });
    assert.deepEqual((await s.call('read_text_file', { path: unreadable })).error, tooBig);
    assert.equal((await s.ok('read_text_file', { path: exact })).length, limit);
  });
});

test('save_text writes the UTF-8 bytes as they are, without a mark, only where it may', async () => {
  const dir = scratch();
  const target = join(dir, 'restaure.txt');
  writeFileSync(target, 'ancien');
  const empty = join(dir, 'vide.txt');
  const opened = join(dir, 'ouvert.txt');
  const unlisted = join(dir, 'autre.txt');

  await withSession(async (s) => {
    await s.ok('__admit', { list: 'write', path: target });
    await s.ok('__admit', { list: 'write', path: empty });
    await s.ok('__admit', { list: 'read', path: opened });
    assert.equal(await s.ok('save_text', { path: target, text: 'Crème brûlée\r\n\u{1F600}\n' }), null);
    assert.deepEqual(readFileSync(target), Buffer.from('Crème brûlée\r\n\u{1F600}\n', 'utf8'));
    assert.equal(await s.ok('save_text', { path: empty, text: '' }), null);
    assert.equal(readFileSync(empty).length, 0);
    assert.deepEqual((await s.call('save_text', { path: opened, text: 'x' })).error, notAllowed);
    assert.deepEqual((await s.call('save_text', { path: unlisted, text: 'x' })).error, notAllowed);
    assert.ok(!existsSync(opened) && !existsSync(unlisted));
  });
});

test('copy_text and save_text take a text or a restoredId, one of them, and find no restoring before the first', async () => {
  const dir = scratch();
  const target = join(dir, 'restaure.txt');
  await withSession(async (s) => {
    await s.ok('__admit', { list: 'write', path: target });
    const arg = (cmd, key, reason) => `invalid args \`${key}\` for command \`${cmd}\`: ${reason}`;
    for (const [cmd, base] of [['copy_text', {}], ['save_text', { path: target }]]) {
      const cases = [
        [{}, arg(cmd, 'text', `command ${cmd} missing required key text`)],
        [{ restoredId: null }, arg(cmd, 'text', `command ${cmd} missing required key text`)],
        [{ restoredId: 'x' }, arg(cmd, 'restoredId', 'invalid type: string "x", expected u32')],
        [{ restoredId: -1 }, arg(cmd, 'restoredId', 'invalid value: integer `-1`, expected u32')],
        [{ restoredId: 1, text: 'x' }, arg(cmd, 'text', 'expected either a text or a restoredId, not both')],
        [{ restoredId: 1 }, notFound],
      ];
      for (const [args, error] of cases) {
        const r = await s.call(cmd, { ...base, ...args });
        assert.deepEqual([r.ok, r.error], [false, error], `${cmd} ${JSON.stringify(args)}`);
      }
    }
    assert.equal(await s.ok('__clipboard', {}), null);
    assert.ok(!existsSync(target));
  });
});
