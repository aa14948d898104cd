import { test } from 'node:test';
import assert from 'node:assert/strict';
import { replies, runHarness } from './client.mjs';

const ok = (result) => ({ ok: true, result });
const rejected = (error) => ({ ok: false, error });
const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });

test('cancel twice replies null twice', async () => {
  const r = await replies([{ cmd: 'cancel' }, { cmd: 'cancel' }]);
  assert.deepEqual(r.map(strip), [ok(null), ok(null)]);
});

test('names are matched byte for byte, case-sensitively, 6 to 20 bytes', async () => {
  const names = ['Cancel', 'cancel ', ' cancel', 'table_infoo', 'x'.repeat(21), 'table_info'.padEnd(21, '_'), 'a', ''];
  const r = await replies(names.map((cmd) => ({ cmd })));
  assert.deepEqual(r.map(strip), names.map((n) => rejected(`Command ${n} not found`)));
});

test('table_entries refuses malformed offsets with the framework text', async () => {
  const prefix = 'invalid args `offset` for command `table_entries`: ';
  const cases = [
    [{ offset: -1, limit: 1 }, 'invalid value: integer `-1`, expected u64'],
    [{ offset: 1.5, limit: 1 }, 'invalid type: floating point `1.5`, expected u64'],
    [{ offset: '1', limit: 1 }, 'invalid type: string "1", expected u64'],
    [{ offset: null, limit: 1 }, 'invalid type: null, expected u64'],
    [{ offset: true, limit: 1 }, 'invalid type: boolean `true`, expected u64'],
    [{ offset: [], limit: 1 }, 'invalid type: sequence, expected u64'],
    [{ offset: {}, limit: 1 }, 'invalid type: map, expected u64'],
    [{ limit: 1 }, 'command table_entries missing required key offset'],
    [{ offset: 18446744073709551616, limit: 1 }, 'invalid type: floating point `18446744073709552000.0`, expected u64'],
  ];
  const r = await replies(cases.map(([args]) => ({ cmd: 'table_entries', args })));
  assert.deepEqual(r.map(strip), cases.map(([, reason]) => rejected(prefix + reason)));
});

test('arguments are read in order and extra keys ignored', async () => {
  const r = await replies([
    { cmd: 'table_entries', args: { offset: 'x', limit: 'y' } },
    { cmd: 'table_entries', args: { offset: 0 } },
    { cmd: 'table_entries', args: { offset: 18446744073709551615n.toString() } },
    { cmd: 'table_entries', args: { offset: 0, limit: 10, extra: 'ignored' } },
  ]);
  assert.equal(r[0].error, 'invalid args `offset` for command `table_entries`: invalid type: string "x", expected u64');
  assert.equal(r[1].error, 'invalid args `limit` for command `table_entries`: command table_entries missing required key limit');
  assert.deepEqual(strip(r[3]), ok([]));
});

test('a reader message never says "not found"', async () => {
  const r = await replies([{ cmd: 'table_entries', args: { offset: 'not found', limit: 1 } }]);
  assert.equal(r[0].ok, false);
  assert.ok(!r[0].error.includes('not found'), r[0].error);
});

test('table_info and table_reset reply the table summary', async () => {
  const r = await replies([{ cmd: 'table_info' }, { cmd: 'table_reset' }, { cmd: 'table_info' }]);
  const empty = { count: 0, groups: [], ignored: 0 };
  assert.deepEqual(r.map(strip), [ok(empty), ok(empty), ok(empty)]);
});

test('every call gets exactly one reply, even a malformed one', async () => {
  const run = await runHarness(['not json', '{"id": 7}', '{"id": 8, "cmd": 5}', '{"id": 9, "cmd": "cancel", "args": []}']);
  assert.equal(run.code, 0);
  assert.deepEqual(run.lines[0], { id: null, ok: false, error: 'invalid call: not a JSON object' });
  assert.equal(run.replies.get(7).ok, false);
  assert.equal(run.replies.get(8).ok, false);
  assert.deepEqual(strip(run.replies.get(9)), rejected('invalid args for command `cancel`: expected an object'));
  assert.equal(run.lines.length, 4);
});

test('a menu click is sent as the event "menu", never "quit"', async () => {
  const run = await runHarness([{ cmd: '__menu', args: { id: 'open' } }, { cmd: '__menu', args: { id: 'quit' } }]);
  assert.deepEqual(run.events, [{ event: 'menu', payload: 'open' }]);
});

test('the name is checked first, then arguments that cannot be read get the call its one rejection', async () => {
  const cases = [
    ['{"id":1,"cmd":"nosuchcmd","args":[]}', 'Command nosuchcmd not found'],
    ['{"id":2,"cmd":"nosuchcmd","args":"x"}', 'Command nosuchcmd not found'],
    ['{"id":3,"cmd":"nosuchcmd","args":{"offset":1e400}}', 'Command nosuchcmd not found'],
    ['{"id":4,"cmd":"cancel","args":3}', 'invalid args for command `cancel`: expected an object'],
    ['{"id":5,"cmd":"table_entries","args":{"offset":1e400,"limit":1}}',
      'invalid args for command `table_entries`: number out of range'],
    ['{"id":6,"cmd":"table_info","args":{"x":[-1e309]}}', 'invalid args for command `table_info`: number out of range'],
  ];
  const run = await runHarness([...cases.map(([line]) => line), '{"id":7,"cmd":"table_info"}']);
  assert.equal(run.code, 0);
  assert.deepEqual(
    cases.map((_, i) => strip(run.replies.get(i + 1))),
    cases.map(([, error]) => rejected(error)),
  );
  assert.equal(run.replies.get(7).ok, true);
  assert.equal(run.lines.length, cases.length + 1);
});

test('an integer written -0 is read as 0', async () => {
  const run = await runHarness([
    '{"id":1,"cmd":"table_entries","args":{"offset":-0,"limit":-0}}',
    '{"id":2,"cmd":"close_doc","args":{"id":-0}}',
  ]);
  assert.deepEqual(strip(run.replies.get(1)), ok([]));
  assert.deepEqual(strip(run.replies.get(2)), ok(null));
});

// A reader that rescans what it has read at each object takes many minutes
// here; one that reads each byte once takes about a second. The time limit only
// stops a run that would otherwise hold the suite for that long.
test('a call holding a million small objects is read in one pass, and the next call is answered', { timeout: 60_000 }, async (t) => {
  const args = '{"junk":[' + new Array(1_000_000).fill('{"a":0}').join(',') + ']}';
  const run = await runHarness([`{"id":1,"cmd":"table_info","args":${args}}`, '{"id":2,"cmd":"table_info"}'], {
    signal: t.signal,
  });
  const empty = { count: 0, groups: [], ignored: 0 };
  assert.deepEqual([1, 2].map((id) => strip(run.replies.get(id))), [ok(empty), ok(empty)]);
});
