// Malformed settings arguments are refused by the argument reader, with its
// exact text, before any work: never with a badProfile record.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { replies } from './client.mjs';

test('a malformed split argument gets the exact argument text', async () => {
  const prefix = 'invalid args `split` for command `preview`: ';
  const cases = [
    [{ separator: { kind: 'bogus' } },
      'unknown variant `bogus`, expected one of `auto`, `tab`, `semicolon`, `comma`, `pipe`, `spaces`, `custom`, `fixed`'],
    [{ separator: { kind: 'Tab' } },
      'unknown variant `Tab`, expected one of `auto`, `tab`, `semicolon`, `comma`, `pipe`, `spaces`, `custom`, `fixed`'],
    [{ separator: { min: 2 } }, 'missing field `kind`'],
    [{ skipLines: 1.5 }, 'invalid type: floating point `1.5`, expected u64'],
    [{ skipLines: -1 }, 'invalid value: integer `-1`, expected u64'],
    [{ skipLines: '3' }, 'invalid type: string "3", expected u64'],
    [{ hasHeader: null }, 'invalid type: null, expected a boolean'],
  ];
  const r = await replies([
    { cmd: 'load_text', args: { text: 'a;b', name: 'x' } },
    ...cases.map(([split]) => ({ cmd: 'preview', args: { id: 1, split } })),
  ]);
  assert.equal(r[0].ok, true);
  assert.deepEqual(
    r.slice(1).map((x) => x.error),
    cases.map(([, reason]) => prefix + reason),
  );
});

test('a malformed profile argument gets the argument text, not badProfile', async () => {
  const r = await replies([
    { cmd: 'profile_save', args: { profile: ['only a name'] } },
    { cmd: 'profile_save', args: { profile: { name: 'p', version: 1, config: { columns: [{ index: 0 }] } } } },
  ]);
  assert.deepEqual(r.map((x) => x.error), [
    'invalid args `profile` for command `profile_save`: invalid length 2, expected struct Profile with 3 elements',
    'invalid args `profile` for command `profile_save`: missing field `mode`',
  ]);
});
