// The page's bridge script (the same file the window injects) in the page's
// test transport: calls go to a `window.nativeCall(json)` binding that resolves
// to the harness's reply line, and the host delivers events through
// window.__velisk.event(name, json) and channel messages through
// window.__velisk.message(n, json).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import { withSession } from './session.mjs';

const bridgeScript = readFileSync(new URL('../../ui/bridge/bootstrap.js', import.meta.url), 'utf8');

// A page's global object with the bridge script run in it, its calls answered
// by the harness session. What the script reports goes to `reported`.
function pageOn(session) {
  const reported = [];
  let delivered = 0;
  const page = vm.createContext({
    setTimeout: (fn) => {
      try {
        fn();
      } catch (error) {
        reported.push(error.message);
      }
    },
    async nativeCall(json) {
      const { cmd, args } = JSON.parse(json);
      const reply = await session.call(cmd, args);
      // The harness writes a command's events before its reply.
      for (; delivered < session.events.length; delivered++) {
        const { event, payload } = session.events[delivered];
        page.__velisk.event(event, JSON.stringify(payload));
      }
      return JSON.stringify(reply);
    },
  });
  vm.runInContext('var window = globalThis;', page);
  vm.runInContext(bridgeScript, page);
  return { page, reported };
}

// Values of the page's realm, compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));
const settled = (promise) =>
  promise.then(
    (value) => ({ ok: true, value: plain(value) }),
    (error) => ({ ok: false, error: plain(error) }),
  );

test('calls resolve with the result and reject with the raw rejection value', () =>
  withSession(async (session) => {
    const { page } = pageOn(session);
    const cases = [
      ['table_info', {}, { ok: true, value: { count: 0, groups: [], ignored: 0 } }],
      ['cancel', undefined, { ok: true, value: null }],
      ['Cancel', {}, { ok: false, error: 'Command Cancel not found' }],
      ['table_entries', { offset: -1, limit: 1 },
        { ok: false, error: 'invalid args `offset` for command `table_entries`: invalid value: integer `-1`, expected u64' }],
    ];
    for (const [cmd, args, expected] of cases)
      assert.deepEqual(await settled(page.__velisk.invoke(cmd, args)), expected, cmd);
  }));

test('a listener or channel callback that throws does not stop the others', () =>
  withSession(async (session) => {
    const { page, reported } = pageOn(session);
    const seen = [];
    page.__velisk.listen('menu', () => {
      throw new Error('first listener');
    });
    page.__velisk.listen('menu', (payload) => seen.push(payload));
    await page.__velisk.invoke('__menu', { id: 'open' });
    await page.__velisk.invoke('__menu', { id: 'save' });
    assert.deepEqual(seen, ['open', 'save']);

    const { __channel: n } = page.__velisk.channel(() => {
      throw new Error('channel callback');
    });
    page.__velisk.message(n, '{"done":1}');
    page.__velisk.event('menu', '"close"');
    assert.deepEqual(seen, ['open', 'save', 'close']);
    assert.deepEqual(reported, ['first listener', 'first listener', 'channel callback', 'first listener']);
  }));

test('the bridge is defined once and cannot be replaced', () =>
  withSession(async (session) => {
    const { page } = pageOn(session);
    const bridge = page.__velisk;
    vm.runInContext(bridgeScript, page);
    assert.equal(page.__velisk, bridge);
    assert.equal(vm.runInContext('Object.isFrozen(window.__velisk)', page), true);
    assert.throws(() => vm.runInContext("'use strict'; window.__velisk = {};", page));
  }));
