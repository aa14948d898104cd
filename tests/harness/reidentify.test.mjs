// reidentify_text: the real values back in an answer written with the
// pseudonyms of a real run, the restored text held under its id for copy_text
// and save_text, and what the command refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withSession } from './session.mjs';

const notFound = { code: 'notFound', detail: 'élément introuvable' };

// The reply without the id of its restoring, which every call changes.
const withoutId = ({ restoredId, ...rest }) => {
  assert.ok(Number.isInteger(restoredId) && restoredId > 0, `restoredId ${restoredId}`);
  return rest;
};

const semicolon = { separator: { kind: 'semicolon' }, hasHeader: true };
const SOURCE = 'nom;mac;ip\nDupont;00:1a:2b:3c:4d:5e;10.1.2.3\nMartin <i>&</i>;00:1A:2B:3C:4D:5F;10.1.2.4\n';

// A table made by a run: names numbered CLIENT_, fake MACs and IPs.
async function pseudonymised(s) {
  const doc = await s.ok('load_text', { text: SOURCE, name: 'clients.csv' });
  const run = await s.ok('anonymize', {
    id: doc.id,
    config: {
      split: semicolon,
      columns: [
        { index: 0, mode: { type: 'numbering', text: 'CLIENT_', start: 1 } },
        { index: 1, mode: { type: 'fakeMac' } },
        { index: 2, mode: { type: 'fakeIp' } },
      ],
    },
    onProgress: { __channel: 1 },
  });
  const entries = await s.ok('table_entries', { offset: 0, limit: 100 });
  const of = (original) => entries.find((e) => e.original.toLowerCase() === original.toLowerCase()).replacement;
  return { run, entries, mac: of('00:1A:2B:3C:4D:5E'), ip: of('10.1.2.3') };
}

test('an answer about a real run comes back with its real values and its reports', async () => {
  await withSession(async (s) => {
    const { entries, mac, ip } = await pseudonymised(s);
    assert.deepEqual(entries.filter((e) => e.kind === 'num:CLIENT_').map((e) => [e.replacement, e.original]),
      [['CLIENT_1', 'Dupont'], ['CLIENT_2', 'Martin <i>&</i>']]);
    const info = await s.ok('table_info');
    const dashed = mac.toLowerCase().replaceAll(':', '-');
    const answer = `**CLIENT\\_1** (${dashed}, ${ip}) écrit à client_2.\nCLIENT-1 ? CLIENT_12 et CLIENT_9.`;
    const r = await s.call('reidentify_text', { text: answer });
    assert.ok(r.ok, JSON.stringify(r.error));
    assert.deepEqual(Object.keys(r.result), ['restoredId', 'text', 'replaced', 'unknown', 'near', 'ambiguous']);
    // The MAC keeps its table form; the original with markup goes in as it is.
    const macOriginal = entries.find((e) => e.replacement === mac).original;
    assert.deepEqual(withoutId(r.result), {
      text: `**Dupont** (${macOriginal}, 10.1.2.3) écrit à Martin <i>&</i>.\nCLIENT-1 ? CLIENT_12 et CLIENT_9.`,
      replaced: 4,
      unknown: ['CLIENT_12', 'CLIENT_9'],
      near: [{ found: 'CLIENT-1', expected: 'CLIENT_1' }],
      ambiguous: [],
    });
    // The same call again gives the same reply under a new id, and the table did not move.
    const again = await s.ok('reidentify_text', { text: answer });
    assert.ok(again.restoredId > r.result.restoredId);
    assert.deepEqual(withoutId(again), withoutId(r.result));
    assert.deepEqual(await s.ok('table_info'), info);
  });
});

test('a long answer comes back whole, with every byte that its reply escapes', async () => {
  await withSession(async (s) => {
    await pseudonymised(s);
    // Megabytes of lines, each with quotes, backslashes, control bytes and
    // characters of two to four bytes, so that the reply's long string holds
    // them on both sides of wherever it is cut to be written.
    const line = 'CLIENT_1 "cité" \\ \t\u0001\u001f CLIENT_2 é€\u{1F600}\r\n';
    const lines = Math.ceil(3_000_000 / line.length);
    const answer = line.repeat(lines);
    const r = await s.ok('reidentify_text', { text: answer });
    const restored = line.replace('CLIENT_1', 'Dupont').replace('CLIENT_2', 'Martin <i>&</i>').repeat(lines);
    assert.equal(r.text.length, restored.length);
    assert.ok(r.text === restored, 'the restored text differs');
    assert.deepEqual({ ...withoutId(r), text: '' }, { text: '', replaced: 2 * lines, unknown: [], near: [], ambiguous: [] });
  });
});

test('an empty text or an empty table gives an ordinary reply', async () => {
  await withSession(async (s) => {
    const empty = { text: '', replaced: 0, unknown: [], near: [], ambiguous: [] };
    assert.deepEqual(withoutId(await s.ok('reidentify_text', { text: '' })), empty);
    assert.deepEqual(withoutId(await s.ok('reidentify_text', { text: 'CLIENT_1 \u00e9' })), { ...empty, text: 'CLIENT_1 \u00e9' });
    await pseudonymised(s);
    assert.deepEqual(withoutId(await s.ok('reidentify_text', { text: '' })), empty);
  });
});

test('the latest restored text is copied and saved by its id; any other id is not found', async () => {
  const target = join(mkdtempSync(join(tmpdir(), 'velisk-reid-')), 'restaure.txt');
  await withSession(async (s) => {
    const { run } = await pseudonymised(s);
    await s.ok('__admit', { list: 'write', path: target });
    const first = await s.ok('reidentify_text', { text: 'CLIENT_1 et\r\nCLIENT_2 \u{1F600}' });
    const restored = 'Dupont et\r\nMartin <i>&</i> \u{1F600}';
    assert.equal(first.text, restored);
    assert.equal(await s.ok('copy_text', { restoredId: first.restoredId }), true);
    assert.equal(await s.ok('__clipboard', {}), restored);
    assert.equal(await s.ok('save_text', { path: target, restoredId: first.restoredId }), null);
    assert.deepEqual(readFileSync(target), Buffer.from(restored, 'utf8'));

    // A refused call holds nothing new: the first text stays.
    assert.equal((await s.call('reidentify_text', { text: 5 })).ok, false);
    assert.equal(await s.ok('copy_text', { restoredId: first.restoredId }), true);

    // The next restoring replaces it, and the first id is then stale.
    const second = await s.ok('reidentify_text', { text: 'CLIENT_2' });
    await s.ok('copy_text', { text: 'autre' });
    for (const id of [first.restoredId, run.resultId, run.docId, 0, 4_000_000_000]) {
      assert.deepEqual((await s.call('copy_text', { restoredId: id })).error, notFound, `copy ${id}`);
      assert.deepEqual((await s.call('save_text', { path: target, restoredId: id })).error, notFound, `save ${id}`);
    }
    assert.equal(await s.ok('__clipboard', {}), 'autre');
    assert.deepEqual(readFileSync(target), Buffer.from(restored, 'utf8'));
    assert.equal(await s.ok('copy_text', { restoredId: second.restoredId }), true);
    assert.equal(await s.ok('__clipboard', {}), 'Martin <i>&</i>');
  });
});

test('a missing or non-string text is refused with the argument text, the table untouched', async () => {
  await withSession(async (s) => {
    await pseudonymised(s);
    const info = await s.ok('table_info');
    const cases = [
      [{}, 'invalid args `text` for command `reidentify_text`: command reidentify_text missing required key text'],
      [{ text: 12 }, 'invalid args `text` for command `reidentify_text`: invalid type: integer `12`, expected a string'],
      [{ text: null }, 'invalid args `text` for command `reidentify_text`: invalid type: null, expected a string'],
    ];
    for (const [args, error] of cases) {
      const r = await s.call('reidentify_text', args);
      assert.deepEqual([r.ok, r.error], [false, error], JSON.stringify(args));
    }
    assert.deepEqual(await s.ok('table_info'), info);
  });
});
