// resolve_irregular and resolve_unrecognized: a decision on a result's open
// questions, the preview that comes back, and what the result then holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runHarness } from './client.mjs';
import { withSession } from './session.mjs';

const MASK = '\u2588'.repeat(5);
const semicolon = { separator: { kind: 'semicolon' }, hasHeader: true };
const fakeMac = { split: semicolon, columns: [{ index: 1, mode: { type: 'fakeMac' } }] };
// Line 3 is irregular; three cells of the MAC column hold no address.
const TEXT = 'k;mac\na;00:11:22:33:44:55\nbad\nb;n/a\nc;n/a\nd;zz\n';

let channels = 0;
async function resultOf(s, text, name = 'macs.csv', config = fakeMac) {
  const doc = await s.ok('load_text', { text, name });
  return s.ok('anonymize', { id: doc.id, config, onProgress: { __channel: ++channels } });
}
const irregular = (s, resultId, remove) => s.call('resolve_irregular', { resultId, remove });
const unrecognized = (s, resultId, replace) => s.call('resolve_unrecognized', { resultId, replace });
async function ok(reply) {
  const r = await reply;
  assert.ok(r.ok, JSON.stringify(r.error));
  return r.result;
}

test('each decision, its preview and the text it leaves', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, TEXT);
    const mac = run.preview.split('\n')[1];
    const base = run.tableSize;
    const steps = [
      // [command, decision, preview, tableSize added, text once settled or the error]
      [irregular, true, `k;mac\n${mac}\nb;${MASK}\nc;${MASK}\nd;${MASK}\n`, 0, 'unrecognizedPending'],
      [unrecognized, true, `k;mac\n${mac}\nb;MAC_1\nc;MAC_1\nd;MAC_2\n`, 2, `k;mac\n${mac}\nb;MAC_1\nc;MAC_1\nd;MAC_2\n`],
      // Kept after all: the cells come back, the identifiers stay in the table.
      [unrecognized, false, `k;mac\n${mac}\nb;n/a\nc;n/a\nd;zz\n`, 2, `k;mac\n${mac}\nb;n/a\nc;n/a\nd;zz\n`],
      [irregular, false, `k;mac\n${mac}\nbad\nb;n/a\nc;n/a\nd;zz\n`, 2, `k;mac\n${mac}\nbad\nb;n/a\nc;n/a\nd;zz\n`],
    ];
    for (const [command, decision, preview, added, text] of steps) {
      const r = await ok(command(s, run.resultId, decision));
      assert.deepEqual(Object.keys(r), ['preview', 'truncated', 'size', 'tableSize', 'short', 'masked']);
      assert.deepEqual(r, { preview, truncated: false, size: Buffer.byteLength(preview), tableSize: base + added, short: 0, masked: 0 });
      const out = await s.call('result_text', { resultId: run.resultId });
      if (text.endsWith('Pending')) assert.equal(out.error.code, text);
      else assert.equal(out.result, text);
    }
  });
});

test('cells replaced while the lines are pending: replacements shown, lines masked', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, TEXT);
    const mac = run.preview.split('\n')[1];
    const r = await ok(unrecognized(s, run.resultId, true));
    assert.equal(r.preview, `k;mac\n${mac}\n${MASK}\nb;MAC_1\nc;MAC_1\nd;MAC_2\n`);
    assert.equal(r.tableSize, run.tableSize + 2);
    assert.equal((await s.call('result_text', { resultId: run.resultId })).error.code, 'irregularPending');
  });
});

test('a question without lines or cells stays without a decision', async () => {
  await withSession(async (s) => {
    // No irregular line: resolve_irregular changes nothing, the cells stay masked.
    const run = await resultOf(s, 'k;mac\nb;n/a\n');
    const r = await ok(irregular(s, run.resultId, true));
    assert.deepEqual([r.preview, r.size, r.tableSize], [`k;mac\nb;${MASK}\n`, Buffer.byteLength(r.preview), run.tableSize]);
    const kept = await ok(unrecognized(s, run.resultId, false));
    assert.equal(kept.preview, 'k;mac\nb;n/a\n');
    assert.equal(await s.ok('result_text', { resultId: run.resultId }), 'k;mac\nb;n/a\n');
  });
});

test('fixed-width cells too narrow get the short identifier or X', async () => {
  await withSession(async (s) => {
    const fixed = { split: { separator: { kind: 'fixed', positions: [3, 6] } }, columns: [{ index: 0, mode: { type: 'fakeIp' } }] };
    const run = await resultOf(s, 'ab xxz\ncd yyz\n', 'f.txt', fixed);
    const r = await ok(unrecognized(s, run.resultId, true));
    assert.deepEqual([r.preview, r.short, r.masked], ['I1 xxz\nI2 yyz\n', 2, 0]);
  });
});

test('two results sharing a value get the same identifier', async () => {
  await withSession(async (s) => {
    const one = await resultOf(s, 'k;mac\nb;n/a\n', 'one.csv');
    const two = await resultOf(s, 'k;mac\nc;zz\nb;n/a\n', 'two.csv');
    assert.equal((await ok(unrecognized(s, one.resultId, true))).preview, 'k;mac\nb;MAC_1\n');
    const r = await ok(unrecognized(s, two.resultId, true));
    assert.equal(r.preview, 'k;mac\nc;MAC_2\nb;MAC_1\n');
    assert.equal(r.tableSize, two.tableSize + 2);
  });
});

test('a preview of a large result is cut; the size is the whole text', async () => {
  await withSession(async (s) => {
    const text = 'k;mac\n' + 'a;n/a\n'.repeat(50_000);
    const run = await resultOf(s, text);
    const r = await ok(unrecognized(s, run.resultId, true));
    assert.equal(r.truncated, true);
    assert.equal(r.size, 6 + 50_000 * 8);
    assert.ok(r.preview.length <= 200_000 && r.preview.endsWith('a;MAC_1\n'));
  });
});

test('two decisions sent together both stay', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, 'k;mac\n' + 'a;n/a\nbad\n'.repeat(200_000));
    const [a, b] = await Promise.all([irregular(s, run.resultId, true), unrecognized(s, run.resultId, true)]);
    assert.ok(a.ok && b.ok);
    const text = await s.ok('result_text', { resultId: run.resultId });
    assert.equal(text, 'k;mac\n' + 'a;MAC_1\n'.repeat(200_000));
  });
});

test('an unknown result and malformed arguments', async () => {
  const cases = [
    [{ cmd: 'resolve_irregular', args: { resultId: 99, remove: true } }, { code: 'notFound', detail: 'élément introuvable' }],
    [{ cmd: 'resolve_unrecognized', args: { resultId: 99, replace: false } }, { code: 'notFound', detail: 'élément introuvable' }],
    [{ cmd: 'resolve_irregular', args: { remove: true } },
      'invalid args `resultId` for command `resolve_irregular`: command resolve_irregular missing required key resultId'],
    [{ cmd: 'resolve_irregular', args: { resultId: -1, remove: true } },
      'invalid args `resultId` for command `resolve_irregular`: invalid value: integer `-1`, expected u32'],
    [{ cmd: 'resolve_unrecognized', args: { resultId: 1, replace: 'yes' } },
      'invalid args `replace` for command `resolve_unrecognized`: invalid type: string "yes", expected a boolean'],
    [{ cmd: 'resolve_unrecognized', args: { resultId: 1, remove: true } },
      'invalid args `replace` for command `resolve_unrecognized`: command resolve_unrecognized missing required key replace'],
  ];
  const out = await runHarness(cases.map(([c]) => c));
  cases.forEach(([, error], i) => assert.deepEqual(out.replies.get(i + 1).error, error, JSON.stringify(cases[i][0])));
});

test('column rules in any order mask and replace every unrecognised cell alike', async () => {
  await withSession(async (s) => {
    const mac = { index: 1, mode: { type: 'fakeMac' } };
    const ip = { index: 0, mode: { type: 'fakeIp' } };
    for (const columns of [[mac, ip], [ip, mac]]) {
      const config = { split: { separator: { kind: 'semicolon' } }, columns };
      const run = await resultOf(s, 'srv-paie;n/a\n', 'a.csv', config);
      const order = JSON.stringify(columns.map((c) => c.index));
      assert.equal(run.stats.cellsUnrecognized, 2, order);
      assert.equal(run.preview, `${MASK};${MASK}\n`, order);
      assert.equal((await ok(unrecognized(s, run.resultId, true))).preview, 'IP_1;MAC_1\n', order);
      assert.equal(await s.ok('result_text', { resultId: run.resultId }), 'IP_1;MAC_1\n', order);
    }
  });
});
