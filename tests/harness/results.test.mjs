// The output commands: suggested_name, result_text, result_columns,
// result_formatted, copy_result and copy_result_as.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runHarness } from './client.mjs';
import { withSession } from './session.mjs';

const semicolon = { separator: { kind: 'semicolon' }, hasHeader: true };
const fakeMac = { split: semicolon, columns: [{ index: 1, mode: { type: 'fakeMac' } }] };
// Line 3 is irregular, line 4 holds a MAC cell without an address.
const PENDING = 'k;mac\na;00:11:22:33:44:55\nbad\nb;n/a\n';
const LIMIT = 31_457_280;

let channels = 0;
async function resultOf(s, text, name = 'r.csv', config = {}) {
  const doc = await s.ok('load_text', { text, name });
  const run = await s.ok('anonymize', { id: doc.id, config, onProgress: { __channel: ++channels } });
  return { ...run, docId: doc.id };
}
const code = async (reply) => (await reply).error?.code;

test('suggested_name: the stem and extension of the document name', async () => {
  const cases = [
    ['clients.csv', 'clients_pseudonymise.csv'],
    ['export.tar.gz', 'export.tar_pseudonymise.gz'],
    ['.env', '.env_pseudonymise.txt'],
    ['journal', 'journal_pseudonymise.txt'],
    ['data.', 'data_pseudonymise.'],
    ['', 'donnees_pseudonymise.txt'],
    ['C:\\dossier\\b.log', 'b_pseudonymise.log'],
    ['..\\x', 'x_pseudonymise.txt'],
    ['a/b', 'b_pseudonymise.txt'],
  ];
  await withSession(async (s) => {
    for (const [name, suggested] of cases) {
      const run = await resultOf(s, 'x\n', name);
      assert.equal(await s.ok('suggested_name', { resultId: run.resultId }), suggested, name);
    }
  });
});

test('pending decisions: the lines are refused first, then the cells; the name still answers', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, PENDING, 'p.csv', fakeMac);
    const id = { resultId: run.resultId };
    for (const cmd of ['result_text', 'copy_result']) assert.equal(await code(s.call(cmd, id)), 'irregularPending', cmd);
    assert.equal(await s.ok('suggested_name', id), 'p_pseudonymise.csv');
    await s.ok('resolve_irregular', { resultId: run.resultId, remove: true });
    for (const cmd of ['result_text', 'copy_result']) assert.equal(await code(s.call(cmd, id)), 'unrecognizedPending', cmd);
    await s.ok('resolve_unrecognized', { resultId: run.resultId, replace: false });
    const mac = run.preview.split('\n')[1];
    assert.equal(await s.ok('result_text', id), `k;mac\n${mac}\nb;n/a\n`);
    assert.equal(await s.ok('__clipboard'), null);
    assert.equal(await s.ok('copy_result', id), true);
    assert.equal(await s.ok('__clipboard'), `k;mac\n${mac}\nb;n/a\n`);
  });
});

test('result_text and copy_result take 30 MiB and refuse one byte more', async () => {
  await withSession(async (s) => {
    const line = 'a'.repeat(1023) + '\n';
    const exact = await resultOf(s, line.repeat(LIMIT / 1024));
    const over = await resultOf(s, line.repeat(LIMIT / 1024) + 'b');
    assert.equal((await s.ok('result_text', { resultId: exact.resultId })).length, LIMIT);
    assert.equal(await s.ok('copy_result', { resultId: exact.resultId }), true);
    assert.equal((await s.ok('__clipboard')).length, LIMIT);
    const tooBig = { code: 'tooBig', detail: 'texte trop volumineux pour le presse-papiers' };
    assert.deepEqual((await s.call('result_text', { resultId: over.resultId })).error, tooBig);
    assert.deepEqual((await s.call('copy_result', { resultId: over.resultId })).error, tooBig);
  });
});

test('a failed copy answers clipboard with the reason, and the next copy works', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, 'x;y\r\n');
    await s.ok('__clipboard', { fail: 'tenu par un autre programme' });
    assert.deepEqual((await s.call('copy_result', { resultId: run.resultId })).error, {
      code: 'clipboard',
      detail: 'copie dans le presse-papiers impossible : tenu par un autre programme',
    });
    assert.equal(await s.ok('copy_result', { resultId: run.resultId }), true);
    assert.equal(await s.ok('__clipboard'), 'x;y\r\n');
  });
});

test('an id never issued, replaced by a new run, or closed with its document answers notFound', async () => {
  await withSession(async (s) => {
    const first = await resultOf(s, 'x\n');
    const second = await s.ok('anonymize', { id: first.docId, config: {}, onProgress: { __channel: ++channels } });
    const other = await resultOf(s, 'y\n');
    await s.ok('close_doc', { id: other.docId });
    for (const resultId of [999, first.resultId, other.resultId])
      for (const cmd of ['suggested_name', 'result_text', 'copy_result'])
        assert.equal(await code(s.call(cmd, { resultId })), 'notFound', `${cmd} ${resultId}`);
    assert.equal(await s.ok('result_text', { resultId: second.resultId }), 'x\n');
  });
});

test('malformed arguments are refused before anything is looked up', async () => {
  const cases = [
    [{ cmd: 'suggested_name', args: {} },
      'invalid args `resultId` for command `suggested_name`: command suggested_name missing required key resultId'],
    [{ cmd: 'result_text', args: { resultId: 'a' } },
      'invalid args `resultId` for command `result_text`: invalid type: string "a", expected u32'],
    [{ cmd: 'copy_result', args: { resultId: 4294967296 } },
      'invalid args `resultId` for command `copy_result`: invalid value: integer `4294967296`, expected u32'],
  ];
  const out = await runHarness(cases.map(([c]) => c));
  cases.forEach(([, error], i) => assert.deepEqual(out.replies.get(i + 1).error, error));
});
