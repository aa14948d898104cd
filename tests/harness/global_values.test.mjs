// Global values: a value that a column rule replaces is found again in the
// other cells, however its white space, case and quotes are written there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withSession } from './session.mjs';

const config = (quotes) => ({
  split: { separator: { kind: 'semicolon' }, hasHeader: true, quotes },
  columns: [{ index: 0, mode: { type: 'numbering', text: 'CLIENT_', start: 1 } }],
  normalize: true,
  globalValues: true,
});

async function anonymize(s, text, quotes) {
  const doc = await s.ok('load_text', { text, name: 'clients.csv' });
  return s.ok('anonymize', { id: doc.id, config: config(quotes), onProgress: { __channel: 1 } });
}

test('with normalize, a value is found again whatever white space and case it is written with', async () => {
  await withSession(async (s) => {
    const text = 'nom;note\nJean  Dupont;vu Jean Dupont\njean dupont;JEAN\tDUPONT et Jean\u00a0Dupont\n';
    const r = await anonymize(s, text, false);
    assert.equal(r.preview, 'nom;note\nCLIENT_1;vu CLIENT_1\nCLIENT_1;CLIENT_1 et CLIENT_1\n');
    assert.equal(r.stats.globalReplaced, 3);
  });
});

// Each cell is searched as its decoded text.
test('a value holding quotes is found inside a quoted cell, where its quotes are doubled', async () => {
  await withSession(async (s) => {
    const r = await anonymize(s, 'nom;note\n"Jean ""Jo"" Dupont";"vu Jean ""Jo"" Dupont"\n', true);
    const [, row] = r.preview.split('\n');
    assert.doesNotMatch(row, /Jo|Dupont/);
    assert.match(row, /^"?CLIENT_1"?;"?vu CLIENT_1"?$/);
    assert.equal(r.stats.globalReplaced, 1);
  });
});
