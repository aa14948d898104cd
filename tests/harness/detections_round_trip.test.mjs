// What the detections find is replaced whole and comes back whole: an IBAN
// or a dashed MAC that a phone number overlaps, addresses after a label's
// colon restored from the run's output, and UTF-16 without a mark in a
// script beyond Latin read as UTF-16 and searched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withSession } from './session.mjs';

const semicolon = { separator: { kind: 'semicolon' }, hasHeader: true };
const detections = (...kinds) => kinds.map((kind) => ({ kind, enabled: true, text: '', start: 1 }));
const ALL = ['email', 'phoneFr', 'iban', 'nir', 'mac', 'ip'];

async function run(s, id, patterns) {
  return s.ok('anonymize', { id, config: { split: semicolon, patterns: detections(...patterns) }, onProgress: { __channel: 1 } });
}

test('an IBAN or a dashed MAC that holds a phone number is replaced whole, by one replacement', async () => {
  await withSession(async (s) => {
    const values = ['DE89 3704 0044 0532 0130 00', 'nl91-abna-0417-1643-00', 'FR05 0434 5664 95U4 11PD IZP7 B52', '01-30-49-31-15-BD'];
    const text = `nom;note\n${values.map((v, i) => `p${i};virement ${v}, merci`).join('\n')}\n`;
    const doc = await s.ok('load_text', { text, name: 'virements.csv' });
    const r = await run(s, doc.id, ALL);
    const rows = r.preview.split('\n').slice(1, 1 + values.length);
    assert.deepEqual(rows.slice(0, 3), ['p0;virement IBAN_1, merci', 'p1;virement IBAN_2, merci', 'p2;virement IBAN_3, merci']);
    assert.match(rows[3], /^p3;virement [0-9A-F]{2}(-[0-9A-F]{2}){5}, merci$/);
    assert.doesNotMatch(r.preview, /TEL_|0130|1643|IZP7|15-BD/);
    const entries = await s.ok('table_entries', { offset: 0, limit: 100 });
    assert.deepEqual(entries.filter((e) => e.kind === 'num:TEL_'), []);
  });
});

test('the addresses a run writes, after a label, an equals sign, a parenthesis or at a line start, come back on restore', async () => {
  await withSession(async (s) => {
    const text = [
      'nom;note',
      'a;v:0000:0000:0000:0000:0000:ffff:6dad:8d19,',
      'b;ip=10.1.2.3 (fe80::1a2b:3c4d) mac:00-1a-2b-3c-4d-5e',
      'c;1:2001:db8:1:2:3:4:5:6;x:::ffff:10.9.8.7',
      '2001:db8::ff00:42:8329;001a.2b3c.4d5f',
      '',
    ].join('\n');
    const doc = await s.ok('load_text', { text, name: 'reseau.csv' });
    const r = await run(s, doc.id, ['mac', 'ip']);
    assert.ok(r.stats.patternsReplaced >= 7, JSON.stringify(r.stats));
    assert.notEqual(r.preview, text);
    const back = await s.ok('reidentify_text', { text: r.preview });
    assert.equal(back.text, text);
    assert.deepEqual([back.unknown, back.near, back.ambiguous], [[], [], []]);
  });
});

test('UTF-16 without a mark is read as UTF-16 whatever its script, and its identifiers are found', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'velisk-utf16-'));
  const lines = {
    japanese: '会議の連絡先は',
    russian: 'Связаться с Иваном',
    greek: 'Επικοινωνία με τον',
    chinese: '会议联系人三二',
  };
  await withSession(async (s) => {
    for (const [script, line] of Object.entries(lines)) {
      let body = 'note\n';
      for (let k = 0; k < 40; k += 1) body += `${line} jean${k}@exemple.fr 06 12 34 56 ${10 + k}\n`;
      for (const order of ['le', 'be']) {
        const le = Buffer.from(body, 'utf16le');
        const path = join(dir, `${script}-${order}.csv`);
        writeFileSync(path, order === 'be' ? Buffer.from(le).swap16() : le);
        await s.ok('__admit', { list: 'read', path });
        const { docs, errors } = await s.ok('open_files', { paths: [path] });
        assert.deepEqual(errors, []);
        assert.equal(docs[0].encoding, order === 'le' ? 'utf16LeNoBom' : 'utf16BeNoBom', `${script} ${order}`);
        const r = await run(s, docs[0].id, ['email', 'phoneFr']);
        assert.equal(r.stats.patternsReplaced, 80, `${script} ${order}`);
        assert.doesNotMatch(r.preview, /@exemple\.fr|06 12 34/, `${script} ${order}`);
        assert.ok(r.preview.includes(line), `${script} ${order}`);
      }
    }
  });
});
