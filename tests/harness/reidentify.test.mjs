// reidentify_text: the real values back in an answer written with the
// pseudonyms of a real run, and what the command refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withSession } from './session.mjs';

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
    assert.deepEqual(Object.keys(r.result), ['text', 'replaced', 'unknown', 'near', 'ambiguous']);
    // The MAC keeps its table form; the original with markup goes in as it is.
    const macOriginal = entries.find((e) => e.replacement === mac).original;
    assert.deepEqual(r.result, {
      text: `**Dupont** (${macOriginal}, 10.1.2.3) écrit à Martin <i>&</i>.\nCLIENT-1 ? CLIENT_12 et CLIENT_9.`,
      replaced: 4,
      unknown: ['CLIENT_12', 'CLIENT_9'],
      near: [{ found: 'CLIENT-1', expected: 'CLIENT_1' }],
      ambiguous: [],
    });
    // The same call again gives the same reply, and the table did not move.
    const again = await s.call('reidentify_text', { text: answer });
    assert.deepEqual(again, { ...r, id: again.id });
    assert.deepEqual(await s.ok('table_info'), info);
  });
});

test('an empty text or an empty table gives an ordinary reply', async () => {
  await withSession(async (s) => {
    const empty = { text: '', replaced: 0, unknown: [], near: [], ambiguous: [] };
    assert.deepEqual(await s.ok('reidentify_text', { text: '' }), empty);
    assert.deepEqual(await s.ok('reidentify_text', { text: 'CLIENT_1 \u00e9' }), { ...empty, text: 'CLIENT_1 \u00e9' });
    await pseudonymised(s);
    assert.deepEqual(await s.ok('reidentify_text', { text: '' }), empty);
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
