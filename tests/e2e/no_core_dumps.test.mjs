// The program's memory holds every original value of the table: it turns its
// own core dumps off as it starts, whatever limit it was started with.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { hasXdotool, visibleWindows, waitUntil } from './x11.mjs';

const PRODUCT = process.env.VELISK_PRODUCT;
const skip = (!PRODUCT && 'VELISK_PRODUCT is not set') || (!hasXdotool() && 'needs xdotool');

test('started with core dumps allowed, the running program allows none', { skip }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'velisk-core-'));
  const app = spawn('prlimit', ['--core=unlimited', PRODUCT], {
    detached: true,
    stdio: 'ignore',
    env: {
      ...process.env, GSETTINGS_BACKEND: 'memory',
      XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    },
  });
  let ended = null;
  once(app, 'exit').then((result) => { ended = result; });
  try {
    await waitUntil(() => ended || visibleWindows('^Velisk$').length > 0, { what: 'the window', timeoutMs: 30000 });
    assert.equal(ended, null, 'the program ended');
    // prlimit runs the program in its own process.
    const limits = readFileSync(`/proc/${app.pid}/limits`, 'utf8');
    const core = limits.split('\n').find((line) => line.startsWith('Max core file size'));
    assert.match(core, /^Max core file size\s+0\s+0\s/);
  } finally {
    try {
      process.kill(-app.pid, 'SIGKILL');
    } catch {
      // already gone
    }
    rmSync(home, { recursive: true, force: true });
  }
});
