// A start whose registration on the session bus fails (another process holds
// the program's name without answering as an application) still opens its
// window, cleanly: no critical warning, even where criticals are fatal.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { hasAtspi, sessionBus } from './atspi_menu.mjs';
import { hasXdotool, visibleWindows, waitUntil } from './x11.mjs';

const PRODUCT = process.env.VELISK_PRODUCT;
const DESKTOP_ID = process.env.VELISK_DESKTOP_ID;
const skip = (!PRODUCT && 'VELISK_PRODUCT is not set') || (!DESKTOP_ID && 'VELISK_DESKTOP_ID is not set')
  || (!hasXdotool() && 'needs xdotool') || (!hasAtspi() && 'needs python3-gi and dbus-daemon');

// Holds `name` on the bus until killed; resolves once the name is its own.
async function holdName(env, name) {
  const holder = spawn('/usr/bin/python3', ['-c', `
import sys
from gi.repository import Gio, GLib
loop = GLib.MainLoop()
def acquired(*_):
    print('held', flush=True)
Gio.bus_own_name(Gio.BusType.SESSION, sys.argv[1], Gio.BusNameOwnerFlags.NONE, None, acquired, lambda *_: loop.quit())
loop.run()
`, name], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  holder.stdout.on('data', (chunk) => { out += chunk; });
  await waitUntil(() => out.includes('held'), { what: `the name ${name} held` });
  return holder;
}

test('a name held by another process: the window opens with no critical', { skip }, async () => {
  const bus = sessionBus();
  const home = mkdtempSync(join(tmpdir(), 'velisk-bus-'));
  let holder = null;
  let app = null;
  try {
    holder = await holdName(bus.env, DESKTOP_ID);
    app = spawn(PRODUCT, [], {
      detached: true,
      stdio: ['ignore', 'ignore', 'pipe'],
      env: {
        ...process.env, ...bus.env, G_DEBUG: 'fatal-criticals', GSETTINGS_BACKEND: 'memory',
        XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
      },
    });
    let stderr = '';
    app.stderr.on('data', (chunk) => { stderr += chunk; });
    let ended = null;
    once(app, 'exit').then((result) => { ended = result; });
    await waitUntil(() => ended || visibleWindows('^Velisk$').length > 0, { what: 'the window', timeoutMs: 30000 });
    assert.equal(ended, null, `the program ended: ${stderr}`);
    assert.doesNotMatch(stderr, /CRITICAL/);
  } finally {
    if (app) {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    holder?.kill();
    bus.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
