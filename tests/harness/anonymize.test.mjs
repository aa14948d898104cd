// anonymize: one run over a loaded document, its reply, its progress messages,
// and what it leaves in the table and the results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runHarness } from './client.mjs';
import { withSession } from './session.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'anonymize');
const MASK = '\u2588'.repeat(5);
const MAC = /^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$/;
const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;
const semicolon = { separator: { kind: 'semicolon' }, hasHeader: true };
const numbering = (text) => ({ type: 'numbering', text, start: 1 });

let channels = 0;
const progress = () => ({ __channel: ++channels });

// Opens a fixture file as the user would have chosen it.
async function openFixture(s, name) {
  const path = join(fixtures, name);
  await s.ok('__admit', { list: 'read', path });
  const opened = await s.ok('open_files', { paths: [path] });
  assert.deepEqual(opened.errors, []);
  return opened.docs[0].id;
}

const run = (s, id, config) => s.call('anonymize', { id, config, onProgress: progress() });
async function runOk(s, id, config) {
  const r = await run(s, id, config);
  assert.ok(r.ok, JSON.stringify(r.error));
  return r.result;
}
const rows = (text) => text.split('\n').filter((l) => l !== '').map((l) => l.split(';'));

// Runs with the pass held at its first progress message while `meanwhile`
// runs, then lets it go; gives the run's reply.
async function heldRun(s, id, config, meanwhile) {
  await s.ok('__pause_pass', { record: 0 });
  const running = run(s, id, config);
  await s.ok('__pass_paused');
  await meanwhile();
  await s.ok('__resume_pass');
  return running;
}

test('the reply carries its members in order, and the preview is the output', async () => {
  await withSession(async (s) => {
    const id = await openFixture(s, 'quoted.csv');
    const r = await runOk(s, id, { split: semicolon, columns: [{ index: 1, mode: numbering('N') }] });
    assert.deepEqual(Object.keys(r), ['resultId', 'docId', 'preview', 'truncated', 'size', 'stats', 'tableSize']);
    assert.deepEqual(Object.keys(r.stats), [
      'records', 'cellsReplaced', 'cellsUnrecognized', 'cellsCleared', 'columnsDeleted', 'wordsReplaced',
      'globalReplaced', 'patternsReplaced', 'overflowLines', 'overflowCount', 'newEntries', 'irregularCount',
      'irregularLines', 'unrecognizedLines',
    ]);
    assert.equal(r.resultId, id + 1);
    assert.equal(r.docId, id);
    assert.equal(r.preview, 'id;nom\n1;N1\n2;"N2"\n');
    assert.deepEqual([r.truncated, r.size, r.tableSize, r.stats.newEntries], [false, r.preview.length, 2, 2]);
  });
});

test('each mode on a column of a CSV file', async () => {
  await withSession(async (s) => {
    const id = await openFixture(s, 'modes.csv');
    const modes = [
      numbering('NOM_'), { type: 'fakeMac' }, { type: 'fakeIp' }, { type: 'random', charset: 'digits' },
      { type: 'mask', ch: '*' }, { type: 'fixed', value: 'XXX' }, { type: 'clear' }, { type: 'delete' },
    ];
    const r = await runOk(s, id, { split: semicolon, columns: modes.map((mode, index) => ({ index, mode })) });
    const source = rows(readFileSync(join(fixtures, 'modes.csv'), 'utf8'));
    const out = rows(r.preview);
    assert.deepEqual(out[0], source[0].slice(0, 7));
    const data = out.slice(1);
    const col = (k) => data.map((row) => row[k]);
    assert.ok(data.every((row) => row.length === 7));
    assert.deepEqual(col(0), ['NOM_1', 'NOM_2', 'NOM_1']);
    assert.ok(col(1).every((m, i) => MAC.test(m) && m !== source[i + 1][1]), col(1).join());
    assert.equal(col(1)[0], col(1)[2]);
    // The written case of the address is kept.
    assert.equal(col(1)[0], col(1)[0].toUpperCase());
    assert.equal(col(1)[1], col(1)[1].toLowerCase());
    assert.ok(col(2).every((ip, i) => IPV4.test(ip) && ip !== source[i + 1][2]), col(2).join());
    assert.equal(col(2)[0], col(2)[2]);
    assert.ok(col(3).every((v) => /^\d{4}$/.test(v)), col(3).join());
    assert.equal(col(3)[0], col(3)[1]);
    assert.deepEqual(col(4), ['**********', '***********', '**********']);
    assert.deepEqual(col(5), ['XXX', 'XXX', 'XXX']);
    assert.deepEqual(col(6), ['', '', '']);
    const st = r.stats;
    assert.deepEqual(
      [st.records, st.cellsReplaced, st.cellsCleared, st.columnsDeleted, st.cellsUnrecognized, st.irregularCount],
      [3, 18, 3, 3, 0, 0],
    );
    assert.equal(r.tableSize, st.newEntries);
    const info = await s.ok('table_info');
    assert.equal(info.count, r.tableSize);
  });
});

test('fixed-width columns keep their width with the padding', async () => {
  await withSession(async (s) => {
    const id = await openFixture(s, 'fixed.txt');
    const r = await runOk(s, id, {
      split: { separator: { kind: 'fixed', positions: [10, 25] } },
      columns: [{ index: 0, mode: numbering('P') }, { index: 1, mode: { type: 'fakeIp' } }],
    });
    const lines = r.preview.split('\n');
    assert.equal(lines.pop(), '');
    assert.deepEqual(lines.map((l) => l.slice(0, 10)), ['P1        ', 'P2        ', 'P3        ']);
    const ips = lines.map((l) => l.slice(10, 25));
    assert.ok(ips.every((ip) => ip.length === 15 && IPV4.test(ip.trimEnd())), ips.join('|'));
    assert.equal(ips[0], ips[2]);
    assert.deepEqual(lines.map((l) => l.slice(25)), ['Lyon', 'Nice', 'Paris']);
    assert.equal(r.stats.overflowCount, 0);
  });
});

test('a replacement holding the separator or a quote is written quoted', async () => {
  await withSession(async (s) => {
    const id = await openFixture(s, 'quoted.csv');
    const cases = [
      [{ ...semicolon, quotes: true }, 'id;nom\n1;"a;""b"""\n2;"a;""b"""\n'],
      [{ ...semicolon, quotes: false }, 'id;nom\n1;a;"b"\n2;a;"b"\n'],
    ];
    for (const [split, preview] of cases) {
      const r = await runOk(s, id, { split, columns: [{ index: 1, mode: { type: 'fixed', value: 'a;"b"' } }] });
      assert.equal(r.preview, preview, JSON.stringify(split));
    }
  });
});

test('irregular lines and unrecognised cells: counted, listed up to 50, masked in the preview', async () => {
  const lines = ['k;mac'];
  const irregular = [];
  const unrecognized = [];
  for (let i = 0; i < 220; i++) {
    const lineNo = lines.length + 1;
    if (i % 4 === 1 && irregular.length < 51) {
      lines.push(`x${i};00:11:22:33:44:55;extra`);
      irregular.push(lineNo);
    } else if (i % 4 === 2) {
      lines.push(`u${i};n/a`);
      unrecognized.push(lineNo);
    } else {
      lines.push(`r${i};00:11:22:33:44:66`);
    }
  }
  await withSession(async (s) => {
    const doc = await s.ok('load_text', { text: lines.join('\n') + '\n', name: 'macs.csv' });
    const r = await runOk(s, doc.id, { split: semicolon, columns: [{ index: 1, mode: { type: 'fakeMac' } }] });
    assert.deepEqual([irregular.length, unrecognized.length], [51, 55]);
    const st = r.stats;
    assert.deepEqual([st.irregularCount, st.irregularLines], [51, irregular.slice(0, 50)]);
    assert.deepEqual([st.cellsUnrecognized, st.unrecognizedLines], [unrecognized.length, unrecognized.slice(0, 50)]);
    const shown = r.preview.split('\n');
    for (const n of irregular) assert.equal(shown[n - 1], MASK, `line ${n}`);
    for (const n of unrecognized) assert.equal(shown[n - 1], `${lines[n - 1].split(';')[0]};${MASK}`, `line ${n}`);
    assert.equal(shown.length, lines.length + 1);
    // The output keeps them until a decision (a pseudonym is as long as its address).
    assert.equal(r.size, lines.join('\n').length + 1);
  });
});

test('a JSON document: rules on paths, nested arrays, numbers, a deleted member and a word in a key', async () => {
  await withSession(async (s) => {
    const id = await openFixture(s, 'data.json');
    const r = await runOk(s, id, {
      jsonRules: [
        { path: 'users[].name', mode: numbering('NOM_') },
        { path: 'users[].ip', mode: { type: 'fakeIp' } },
        { path: 'users[].age', mode: numbering('AGE_') },
        { path: 'users[].tags[][]', mode: numbering('T') },
        { path: 'users[].secret', mode: { type: 'delete' } },
      ],
      words: [{ word: 'client', replacement: 'CUSTOMER' }],
    });
    const ip = /"ip": "([^"]*)"/.exec(r.preview)?.[1];
    assert.ok(IPV4.test(ip) && ip !== '10.0.0.1', r.preview);
    assert.equal(r.preview, [
      '{',
      '  "users": [',
      `    {"name": "NOM_1", "ip": "${ip}", "age": "AGE_1", "tags": [["T1", "T2"], ["T3"]]},`,
      `    {"name": "NOM_2", "ip": ${MASK}, "age": "AGE_1", "tags": []}`,
      '  ],',
      '  "CUSTOMER id": 7',
      '}',
      '',
    ].join('\n'));
    const st = r.stats;
    assert.deepEqual(
      [st.records, st.cellsReplaced, st.columnsDeleted, st.cellsUnrecognized, st.unrecognizedLines, st.wordsReplaced],
      [12, 8, 2, 1, [4], 1],
    );
    assert.equal(r.tableSize, st.newEntries);
  });
});

test('the preview is cut at 200,000 bytes on a line feed; the size is the whole output', async () => {
  const cases = [
    ['a'.repeat(149_999) + '\n' + 'b'.repeat(50_001), 150_000, true, 200_001],
    ['a'.repeat(199_999) + '\n', 200_000, false, 200_000],
    ['a'.repeat(10) + '\n' + 'é'.repeat(100_000), 11, true, 200_011],
  ];
  // Documents 1 to 3 are all loaded before the first run draws an id.
  const out = await runHarness([
    ...cases.map(([text], i) => ({ cmd: 'load_text', args: { text, name: `t${i}` } })),
    ...cases.map((_, i) => ({ cmd: 'anonymize', args: { id: i + 1, config: {}, onProgress: progress() } })),
  ]);
  cases.forEach(([text, length, truncated, size], i) => {
    const r = out.replies.get(cases.length + i + 1);
    assert.ok(r.ok, JSON.stringify(r.error));
    assert.equal(Buffer.byteLength(r.result.preview), length, `case ${i}`);
    assert.ok(text.startsWith(r.result.preview), `case ${i}`);
    assert.deepEqual([r.result.truncated, r.result.size], [truncated, size], `case ${i}`);
  });
});

test('progress: every 2,000 records and at the end, on the run\'s channel', async () => {
  const text = Array.from({ length: 5000 }, (_, i) => `n${i};v`).join('\n');
  const config = { split: { separator: { kind: 'semicolon' } }, columns: [{ index: 0, mode: { type: 'mask', ch: '*' } }] };
  const paced = await runHarness([
    { cmd: 'load_text', args: { text, name: 'big.csv' } },
    { cmd: 'anonymize', args: { id: 1, config, onProgress: { __channel: 7 } } },
  ]);
  assert.ok(paced.replies.get(2).ok);
  const sent = paced.channels.map((c) => [c.channel, c.message]);
  assert.deepEqual(sent[0], [7, { done: 0, total: 5000 }]);
  assert.deepEqual(sent.at(-1), [7, { done: 5000, total: 5000 }]);

  // With the harness's hold installed no point is paced out: one before the
  // rules, once the records are cut, then every 2,000 and the end.
  const every = await runHarness([
    { cmd: '__pause_pass', args: { record: 1, times: 0 } },
    { cmd: 'load_text', args: { text, name: 'big.csv' } },
    { cmd: 'anonymize', args: { id: 1, config, onProgress: { __channel: 3 } } },
  ]);
  assert.deepEqual(every.channels.map((c) => c.message.done), [0, 0, 2000, 4000, 5000]);
});

test('a cancelled run answers cancelled and leaves the earlier result and the table', async () => {
  await withSession(async (s) => {
    const doc = await s.ok('load_text', { text: Array.from({ length: 2500 }, (_, i) => `v${i}`).join('\n'), name: 'v' });
    const config = { columns: [{ index: 0, mode: numbering('V') }] };
    const first = await runOk(s, doc.id, config);
    const second = await heldRun(s, doc.id, { columns: [{ index: 0, mode: numbering('W') }] }, () => s.ok('cancel'));
    assert.deepEqual(second.error, { code: 'cancelled', detail: 'opération annulée' });
    assert.deepEqual(await s.ok('__result_docs'), [[first.resultId, doc.id]]);
    assert.equal((await s.ok('table_info')).count, 2500);
    // A new run starts from the table as it was.
    const third = await runOk(s, doc.id, config);
    assert.deepEqual([third.tableSize, third.stats.newEntries], [2500, 0]);
    assert.deepEqual(await s.ok('__result_docs'), [[third.resultId, doc.id]]);
  });
});

test('an unknown document id answers notFound and leaves a cancel in place', async () => {
  await withSession(async (s) => {
    const doc = await s.ok('load_text', { text: Array.from({ length: 2500 }, (_, i) => `v${i}`).join('\n'), name: 'v' });
    let unknown;
    const running = await heldRun(s, doc.id, { columns: [{ index: 0, mode: numbering('V') }] }, async () => {
      await s.ok('cancel');
      unknown = await run(s, 999, {});
    });
    assert.deepEqual(unknown.error, { code: 'notFound', detail: 'élément introuvable' });
    assert.equal(running.error?.code, 'cancelled');
  });
});

test('arguments are read in order and refused with the argument text', async () => {
  const cases = [
    [{ config: {}, onProgress: { __channel: 1 } }, 'invalid args `id` for command `anonymize`: command anonymize missing required key id'],
    [{ id: 1, config: 7, onProgress: { __channel: 1 } }, 'invalid args `config` for command `anonymize`: invalid type: integer `7`, expected struct AnonConfig'],
    [{ id: 1, config: {} }, 'invalid args `onProgress` for command `anonymize`: command anonymize missing required key onProgress'],
    [{ id: 1, config: {}, onProgress: 3 }, 'invalid args `onProgress` for command `anonymize`: expected a channel'],
  ];
  const out = await runHarness([
    { cmd: 'load_text', args: { text: 'a', name: 'a' } },
    ...cases.map(([args]) => ({ cmd: 'anonymize', args })),
    { cmd: 'table_info' },
  ]);
  cases.forEach(([, error], i) => assert.deepEqual(out.replies.get(i + 2), { id: i + 2, ok: false, error }));
  assert.deepEqual(out.channels, []);
});

test('a second run of a document replaces its result; other documents keep theirs', async () => {
  await withSession(async (s) => {
    const a = await s.ok('load_text', { text: 'x\n', name: 'a' });
    const b = await s.ok('load_text', { text: 'y\n', name: 'b' });
    const ra = await runOk(s, a.id, {});
    const rb1 = await runOk(s, b.id, {});
    const rb2 = await runOk(s, b.id, {});
    assert.deepEqual(await s.ok('__result_docs'), [[ra.resultId, a.id], [rb2.resultId, b.id]]);
    assert.ok(rb2.resultId > rb1.resultId);
  });
});

test('a table reset during a run: the run starts again and uses only the fresh table', async () => {
  await withSession(async (s) => {
    const config = { columns: [{ index: 0, mode: numbering('N') }] };
    const a = await s.ok('load_text', { text: 'alice\n', name: 'a' });
    const b = await s.ok('load_text', { text: 'bob\nalice\n', name: 'b' });
    assert.equal((await runOk(s, a.id, config)).preview, 'N1\n');
    const r = (await heldRun(s, b.id, config, () => s.ok('table_reset'))).result;
    assert.equal(r.preview, 'N1\nN2\n');
    assert.equal(r.tableSize, 2);
    assert.deepEqual(await s.ok('table_entries', { offset: 0, limit: 10 }), [
      { kind: 'num:N', replacement: 'N1', original: 'bob' },
      { kind: 'num:N', replacement: 'N2', original: 'alice' },
    ]);
  });
});

test('a table that changes under every attempt stops the run after three restarts', async () => {
  await withSession(async (s) => {
    const doc = await s.ok('load_text', { text: 'alice\n', name: 'a' });
    // Held at the end of each attempt's pass, the one report of done 1.
    await s.ok('__pause_pass', { record: 1, times: 4 });
    const running = run(s, doc.id, { columns: [{ index: 0, mode: numbering('N') }] });
    for (let attempt = 0; attempt < 4; attempt++) {
      await s.ok('__pass_paused');
      await s.ok('table_reset');
      await s.ok('__resume_pass');
    }
    assert.deepEqual((await running).error, {
      code: 'other',
      detail: 'la table de correspondance a changé pendant chaque essai du traitement ; relancez-le',
    });
    assert.deepEqual(await s.ok('__result_docs'), []);
    assert.equal((await s.ok('table_info')).count, 0);
  });
});

test('a run whose document is closed meanwhile stores nothing and commits nothing', async () => {
  await withSession(async (s) => {
    const doc = await s.ok('load_text', { text: 'alice\n', name: 'a' });
    const config = { columns: [{ index: 0, mode: numbering('N') }] };
    const r = await heldRun(s, doc.id, config, () => s.ok('close_doc', { id: doc.id }));
    assert.equal(r.error?.code, 'notFound');
    assert.deepEqual(await s.ok('__result_docs'), []);
    assert.equal((await s.ok('table_info')).count, 0);
  });
});

test('a JSON document that does not scan answers badJson and leaves the table as it was', async () => {
  await withSession(async (s) => {
    const good = await s.ok('load_text', { text: 'alice\nbob\n', name: 'a' });
    await runOk(s, good.id, { columns: [{ index: 0, mode: numbering('N') }] });
    const before = [await s.ok('table_info'), await s.ok('table_entries', { offset: 0, limit: 10 })];
    const bad = await s.ok('__load_document', { name: 'bad.json', text: '{"name": "carol", "x": }', json: true });
    const r = await run(s, bad, { jsonRules: [{ path: 'name', mode: numbering('N') }] });
    assert.deepEqual(r.error, { code: 'badJson', detail: 'JSON invalide (position 23)' });
    assert.deepEqual([await s.ok('table_info'), await s.ok('table_entries', { offset: 0, limit: 10 })], before);
    assert.deepEqual(await s.ok('__result_docs'), [[good.id + 1, good.id]]);
  });
});
