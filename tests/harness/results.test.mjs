// The output commands: suggested_name, result_text, result_columns,
// result_formatted, copy_result and copy_result_as.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

const jsonResult = async (s, text = '{"a": [1, 2], "b": "x"}\n') => {
  const doc = await s.ok('__load_document', { name: 'd.json', text, json: true });
  return (await s.ok('anonymize', { id: doc, config: {}, onProgress: { __channel: ++channels } })).resultId;
};

test('result_columns: the names of the text that leaves, after each decision; null for JSON', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, 'k;mac\na;00:11:22:33:44:55\nbad;x;y\nb;n/a\n', 'c.csv', fakeMac);
    const columns = () => s.ok('result_columns', { resultId: run.resultId });
    const wide = { names: ['k', 'mac', ''], hasHeader: true };
    assert.deepEqual(await columns(), wide);
    // The third column lived only in the irregular line: it goes with it, and
    // comes back when the line is kept after all.
    for (const [remove, expected] of [[true, { names: ['k', 'mac'], hasHeader: true }], [false, wide]]) {
      await s.ok('resolve_irregular', { resultId: run.resultId, remove });
      assert.deepEqual(await columns(), expected, `remove ${remove}`);
      await s.ok('resolve_unrecognized', { resultId: run.resultId, replace: true });
      assert.deepEqual(await columns(), expected, `remove ${remove}, then replace`);
    }
    const plain = await resultOf(s, 'a,b\nc,d\n', 'p.csv', { split: { separator: { kind: 'comma' } } });
    assert.deepEqual(await s.ok('result_columns', { resultId: plain.resultId }), { names: ['', ''], hasHeader: false });
    assert.equal(await s.ok('result_columns', { resultId: await jsonResult(s) }), null);
  });
});

test('result_formatted and copy_result_as give the same text in each format', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, 'n;v;w\r\na;=1;x\r\nb;-2;y\r\n', 'f.csv', { split: semicolon });
    const resultId = run.resultId;
    const cases = [
      ['csv', null, 'n;v;w\r\na;=1;x\r\nb;-2;y\r\n'],
      ['csv', { columns: [2, 0, 2], header: false }, 'a;x\r\nb;y\r\n'],
      ['excel', null, "n\tv\tw\r\na\t'=1\tx\r\nb\t-2\ty\r\n"],
      ['markdown', { columns: [1], header: true }, '| v |\n| --- |\n| =1 |\n| -2 |\n'],
    ];
    for (const [format, choice, text] of cases) {
      assert.equal(await s.ok('result_formatted', { resultId, format, choice }), text, `${format} ${JSON.stringify(choice)}`);
      assert.equal(await s.ok('copy_result_as', { resultId, format, choice }), true);
      assert.equal(await s.ok('__clipboard'), text);
    }
    // copy_result copies the stored text, whatever the choice held by the page.
    assert.equal(await s.ok('copy_result', { resultId }), true);
    assert.equal(await s.ok('__clipboard'), 'n;v;w\r\na;=1;x\r\nb;-2;y\r\n');
  });
});

test('a JSON result: csv is its text, choice or not; the table formats have no columns', async () => {
  await withSession(async (s) => {
    const resultId = await jsonResult(s);
    const noColumns = { code: 'noColumns', detail: "ce fichier n'a pas de colonnes" };
    for (const choice of [null, { columns: [0], header: true }])
      assert.equal(await s.ok('result_formatted', { resultId, format: 'csv', choice }), '{"a": [1, 2], "b": "x"}\n');
    for (const format of ['excel', 'markdown']) {
      assert.deepEqual((await s.call('result_formatted', { resultId, format })).error, noColumns);
      assert.deepEqual((await s.call('copy_result_as', { resultId, format, choice: null })).error, noColumns);
    }
    assert.equal(await s.ok('__clipboard'), null);
  });
});

test('the formatted commands refuse pending decisions first, and an unknown result', async () => {
  await withSession(async (s) => {
    const run = await resultOf(s, PENDING, 'p.csv', fakeMac);
    for (const cmd of ['result_formatted', 'copy_result_as'])
      for (const format of ['csv', 'excel']) {
        assert.equal(await code(s.call(cmd, { resultId: run.resultId, format })), 'irregularPending', `${cmd} ${format}`);
        assert.equal(await code(s.call(cmd, { resultId: 999, format })), 'notFound', cmd);
      }
    await s.ok('resolve_irregular', { resultId: run.resultId, remove: false });
    assert.equal(await code(s.call('copy_result_as', { resultId: run.resultId, format: 'markdown' })), 'unrecognizedPending');
    assert.equal(await code(s.call('result_columns', { resultId: 999 })), 'notFound');
  });
});

test('a format or a choice that cannot be read is refused before anything is copied', async () => {
  const cases = [
    [{ cmd: 'copy_result_as', args: { resultId: 1, format: 'xlsx' } },
      'invalid args `format` for command `copy_result_as`: unknown variant `xlsx`, expected one of `csv`, `excel`, `markdown`'],
    [{ cmd: 'result_formatted', args: { resultId: 1 } },
      'invalid args `format` for command `result_formatted`: command result_formatted missing required key format'],
    [{ cmd: 'copy_result_as', args: { resultId: 1, format: 'csv', choice: { columns: [-1], header: true } } },
      'invalid args `choice` for command `copy_result_as`: invalid value: integer `-1`, expected usize'],
  ];
  const out = await runHarness([
    { cmd: 'load_text', args: { text: 'x\n', name: 'x' } },
    ...cases.map(([c]) => c),
    { cmd: '__clipboard' },
  ]);
  cases.forEach(([, error], i) => assert.deepEqual(out.replies.get(i + 2).error, error));
  assert.equal(out.replies.get(cases.length + 2).result, null);
});

// A replacement that holds the separator, or one too wide for its field, must
// not move a left-out column's value into a subset: the cells are cut where
// the run wrote them, and the columns are the source's.
const subsetCases = [
  {
    name: 'a numbering text with a space in a space-aligned text',
    text: 'mac secret x\naa:bb topsecret1 y\n',
    config: {
      split: { separator: { kind: 'spaces', min: 1 }, hasHeader: true },
      columns: [{ index: 0, mode: { type: 'numbering', text: 'MAC ', start: 1 } }],
    },
    names: ['mac', 'secret', 'x'],
    csv: 'mac x\nMAC 1 y\n',
    excel: 'mac\tx\r\nMAC 1\ty\r\n',
    markdown: '| mac | x |\n| --- | --- |\n| MAC 1 | y |\n',
  },
  {
    name: 'a numbering text with the separator, quotes off',
    text: 'k;secret;x\nv;topsecret1;y\n',
    config: {
      split: { separator: { kind: 'semicolon' }, hasHeader: true, quotes: false },
      columns: [{ index: 0, mode: { type: 'numbering', text: 'N;', start: 1 } }],
    },
    names: ['k', 'secret', 'x'],
    csv: 'k;x\nN;1;y\n',
    excel: 'k\tx\r\nN;1\ty\r\n',
    markdown: '| k | x |\n| --- | --- |\n| N;1 | y |\n',
  },
  {
    name: 'a fixed-width overflow',
    text: 'nom  secretxx\nalicetopsecret\n',
    config: {
      split: { separator: { kind: 'fixed', positions: [5, 11] }, hasHeader: true },
      columns: [{ index: 0, mode: { type: 'numbering', text: 'CLIENT_', start: 1 } }],
    },
    names: ['nom', 'secret', 'xx'],
    csv: 'nom  xx\nCLIENT_1ret\n',
    excel: 'nom\txx\r\nCLIENT_1\tret\r\n',
    markdown: '| nom | xx |\n| --- | --- |\n| CLIENT_1 | ret |\n',
  },
];

test('a column subset holds no value of a left-out column, whatever the replacements wrote', async () => {
  await withSession(async (s) => {
    for (const c of subsetCases) {
      const { resultId } = await resultOf(s, c.text, 's.txt', c.config);
      assert.deepEqual(await s.ok('result_columns', { resultId }), { names: c.names, hasHeader: true }, c.name);
      const choice = { columns: [0, 2], header: true };
      for (const format of ['csv', 'excel', 'markdown'])
        assert.equal(await s.ok('result_formatted', { resultId, format, choice }), c[format], `${c.name}: ${format}`);
      const path = join(mkdtempSync(join(tmpdir(), 'velisk-subset-')), 'out.txt');
      await s.ok('__admit', { list: 'write', path });
      await s.ok('save_result', { resultId, path, choice });
      assert.equal(readFileSync(path, 'utf8'), c.csv, `${c.name}: save_result`);
    }
  });
});

test('the cells follow into the text a decision rebuilds', async () => {
  await withSession(async (s) => {
    const config = {
      split: { separator: { kind: 'spaces', min: 1 }, hasHeader: true },
      columns: [
        { index: 0, mode: { type: 'numbering', text: 'MAC ', start: 1 } },
        { index: 1, mode: { type: 'fakeIp' } },
      ],
    };
    const { resultId } = await resultOf(s, 'mac ip x\naa n/a y\nbad\nbb n/a z\n', 's.txt', config);
    await s.ok('resolve_irregular', { resultId, remove: true });
    await s.ok('resolve_unrecognized', { resultId, replace: true });
    assert.equal(await s.ok('result_text', { resultId }), 'mac ip x\nMAC 1 IP_1 y\nMAC 3 IP_1 z\n');
    const choice = { columns: [0, 2], header: false };
    assert.equal(await s.ok('result_formatted', { resultId, format: 'csv', choice }), 'MAC 1 y\nMAC 3 z\n');
    assert.equal(await s.ok('result_formatted', { resultId, format: 'excel', choice }), 'MAC 1\ty\r\nMAC 3\tz\r\n');
  });
});
