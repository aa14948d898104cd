// json_fields: the field paths of a JSON document with their counts, kinds, samples and hints,
// at most LIMIT of them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { replies } from './client.mjs';
import { withSession } from './session.mjs';

// The most paths one reply lists.
const LIMIT = 1000;

const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });
const listed = (fields) => ({ ok: true, result: { fields, truncated: false } });
const field = (path, count, kind, samples, over = {}) => ({ path, count, kind, samples, mac: false, ip: false, ...over });

// Loads each text and lists its fields; gives the json_fields replies.
async function listings(texts) {
  const calls = [];
  texts.forEach((text, i) => {
    calls.push({ cmd: 'load_text', args: { text, name: `j${i}.json` } });
    calls.push({ cmd: 'json_fields', args: { id: i + 1 } });
  });
  const r = await replies(calls);
  return r.filter((_, i) => i % 2 === 1).map(strip);
}

const values = (list) => JSON.stringify(list.map((v) => ({ v })));

test('the fields of a nested document, in the order of first appearance', async () => {
  const doc = {
    user: {
      name: 'Ann',
      addr: { ip: '10.0.0.1', mac: '00:1A:2B:3C:4D:5E' },
      tags: ['a', 'b', 'a'],
      logins: [{ at: '2024-01-02', ok: true }, { at: '2024-01-03', ok: false, extra: null }],
    },
    'caf\u00e9': 1.5,
  };
  const [r] = await listings([JSON.stringify(doc, null, 2) + '\n' + JSON.stringify({ 'caf\u00e9': 2 })]);
  assert.deepEqual(
    r,
    listed([
      field('user.name', 1, 'str', ['Ann']),
      field('user.addr.ip', 1, 'str', ['10.0.0.1'], { ip: true }),
      field('user.addr.mac', 1, 'str', ['00:1A:2B:3C:4D:5E'], { mac: true }),
      field('user.tags[]', 3, 'str', ['a', 'b']),
      field('user.logins[].at', 2, 'str', ['2024-01-02', '2024-01-03']),
      field('user.logins[].ok', 2, 'bool', ['true', 'false']),
      field('user.logins[].extra', 1, 'null', []),
      field('caf\u00e9', 2, 'num', ['1.5', '2']),
    ]),
  );
});

test('counts, kinds and samples follow the items of each path', async () => {
  const cases = [
    ['[{"a":1},{"a":"x"},{"a":null}]', [field('[].a', 3, 'num', ['1', 'x'])]],
    ['[{"a":null},{"a":"x"}]', [field('[].a', 2, 'str', ['x'])]],
    ['[{"a":null},{"a":null}]', [field('[].a', 2, 'null', [])]],
    [values(['', '', '']), [field('[].v', 3, 'str', [])]],
    [values(['x', 'x', 'y', 'z', 'w']), [field('[].v', 5, 'str', ['x', 'y', 'z'])]],
    [values(['é'.repeat(100), 'é'.repeat(100), 'é'.repeat(60) + 'x']), [field('[].v', 3, 'str', ['é'.repeat(60)])]],
    ['[["a\\u00e9\\n", "\\"q\\""]]', [field('[][]', 2, 'str', ['a\u00e9\n', '"q"'])]],
    ['{"b":1}{"a":1,"b":2}', [field('b', 2, 'num', ['1', '2']), field('a', 1, 'num', ['1'])]],
    ['[1, [2, [3]], {"k": [4]}]', [field('[]', 1, 'num', ['1']), field('[][]', 1, 'num', ['2']), field('[][][]', 1, 'num', ['3']), field('[].k[]', 1, 'num', ['4'])]],
    ['{"a.b": 1, "a": {"b": 2}}', [field('a.b', 2, 'num', ['1', '2'])]],
    ['{}', []],
  ];
  const r = await listings(cases.map(([text]) => text));
  assert.deepEqual(r, cases.map(([, fields]) => listed(fields)));
});

test('address hints: 60 % of the first fifty non-empty values, a MAC hit taking no IP test', async () => {
  const mac = (i) => `00:1a:2b:3c:4d:${(0x10 + i).toString(16)}`;
  const ip = (i) => `10.0.0.${i}`;
  const cases = [
    [values([mac(1), mac(2), mac(3), 'a', 'b']), { mac: true, ip: false }],
    [values([mac(1), mac(2), 'a', 'b', 'c']), { mac: false, ip: false }],
    [values(Array.from({ length: 80 }, (_, i) => ip(i))), { mac: false, ip: true }],
    [values([...Array.from({ length: 50 }, (_, i) => `n${i}`), ...Array.from({ length: 80 }, (_, i) => ip(i))]), { mac: false, ip: false }],
    [values([...[1, 2, 3].map((i) => `${mac(i)} ${ip(i)}`), ip(4), ip(5)]), { mac: true, ip: false }],
    [values(['001A2B3C4D5E', '001A2B3C4D5G', 'AABBCCDDEEFF']), { mac: true, ip: false }],
    [values(['001A2B3C4D5G', '10.0.0.1 ', '::1']), { mac: false, ip: true }],
    ['[{"v": 192.168.1.1}, {"v": 10.0.0.1}]', { mac: false, ip: true }],
    [values(['', '', '10.0.0.1']), { mac: false, ip: true }],
    [values([null, null]), { mac: false, ip: false }],
  ];
  const r = await listings(cases.map(([text]) => text));
  assert.deepEqual(r.map((x) => ({ mac: x.result.fields[0].mac, ip: x.result.fields[0].ip })), cases.map(([, hint]) => hint));
});

// One object with keys k0, k1… and a second record that meets some of them again.
const manyKeys = (n, again) =>
  JSON.stringify(Object.fromEntries(Array.from({ length: n }, (_, i) => [`k${i}`, i]))) + '\n' + JSON.stringify(again);

test('past LIMIT paths the reply lists the first LIMIT, says it is truncated, and counts them to the end', async () => {
  const [under, over] = await listings([
    manyKeys(LIMIT, { k0: 'x' }),
    manyKeys(LIMIT + 1, { k0: 'x', [`k${LIMIT - 1}`]: 'y', [`k${LIMIT}`]: 'z', other: 1 }),
  ]);
  assert.equal(under.result.truncated, false);
  assert.equal(under.result.fields.length, LIMIT);
  assert.deepEqual(under.result.fields[0], field('k0', 2, 'num', ['0', 'x']));

  assert.equal(over.result.truncated, true);
  const fields = over.result.fields;
  assert.equal(fields.length, LIMIT);
  assert.deepEqual(fields.map((f) => f.path), Array.from({ length: LIMIT }, (_, i) => `k${i}`));
  assert.deepEqual([fields[0], fields[LIMIT - 1]], [field('k0', 2, 'num', ['0', 'x']), field(`k${LIMIT - 1}`, 2, 'num', [`${LIMIT - 1}`, 'y'])]);
});

test('a rule on a path the listing left out still applies in a run', async () => {
  await withSession(async (s) => {
    const doc = await s.ok('load_text', { text: manyKeys(LIMIT + 1, { [`k${LIMIT}`]: 'z' }), name: 'many.json' });
    const listing = await s.ok('json_fields', { id: doc.id });
    assert.equal(listing.truncated, true);
    assert.equal(listing.fields.some((f) => f.path === `k${LIMIT}`), false);
    const config = { jsonRules: [{ path: `k${LIMIT}`, mode: { type: 'numbering', text: 'LAST_', start: 1 } }] };
    const r = await s.call('anonymize', { id: doc.id, config, onProgress: { __channel: 1 } });
    assert.ok(r.ok, JSON.stringify(r.error));
    const [first, second] = r.result.preview.split('\n');
    assert.equal(JSON.parse(first)[`k${LIMIT}`], 'LAST_1');
    assert.equal(JSON.parse(first)[`k${LIMIT - 1}`], LIMIT - 1);
    assert.deepEqual(JSON.parse(second), { [`k${LIMIT}`]: 'LAST_2' });
  });
});

test('a text that is not JSON gives badJson with the position of its first fault', async () => {
  const cases = [
    ['{"a":1,}', 7],
    ['a;b\n1;2\n', 0],
    ['\u00a0{}', 0],
    ['', 0],
    ['[1,2]x', 5],
    ['{"a":"x', 7],
  ];
  const r = await listings(cases.map(([text]) => text));
  assert.deepEqual(r, cases.map(([, at]) => ({ ok: false, error: { code: 'badJson', detail: `JSON invalide (position ${at})` } })));
});

test('json_fields refuses an unknown or closed document and a malformed id', async () => {
  const r = await replies([
    { cmd: 'json_fields', args: { id: 7 } },
    { cmd: 'load_text', args: { text: '[1]', name: 'x' } },
    { cmd: 'close_doc', args: { id: 1 } },
    { cmd: 'json_fields', args: { id: 1 } },
    { cmd: 'json_fields', args: { id: 'x' } },
  ]);
  const notFound = { ok: false, error: { code: 'notFound', detail: 'élément introuvable' } };
  assert.deepEqual([strip(r[0]), strip(r[3])], [notFound, notFound]);
  assert.equal(r[4].error, 'invalid args `id` for command `json_fields`: invalid type: string "x", expected u32');
});
