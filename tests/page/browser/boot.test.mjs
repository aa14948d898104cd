// The page boots in Chromium against a test bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, bootHandlers, closeBrowser } from '../rig.mjs';

after(closeBrowser);

test('the page boots and asks the core for the table summary', async () => {
  const rig = await openPage({ handlers: bootHandlers() });
  try {
    await rig.page.waitForSelector('header.topbar');
    assert.ok(rig.callsOf('table_info').length >= 1);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
