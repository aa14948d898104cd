// The program as the desktop sees it: its window named and drawn as the
// installed files name and draw it, its caches in the desktop's cache folder,
// and one program per session: a second start shows the first window and ends.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { sessionBus } from './atspi_menu.mjs';
import { invoke, mainWindow, pathSession, startApp, stopApp, waitUntil } from './page_steps.mjs';
import { visibleWindows, windowPid } from './x11.mjs';

const PRODUCT = process.env.VELISK_PRODUCT;
const DESKTOP_ID = process.env.VELISK_DESKTOP_ID;

const session = pathSession('desktop', { start: false });
const skip = session.skip || (!PRODUCT && 'VELISK_PRODUCT is not set') || (!DESKTOP_ID && 'VELISK_DESKTOP_ID is not set');

const xprop = (id, ...names) => execFileSync('xprop', ['-id', id, ...names], { encoding: 'utf8', timeout: 10000 });

// The product started as a user starts it, with no argument, in its own
// process group; `stop()` ends it.
function startProduct(env) {
  const child = spawn(PRODUCT, [], { detached: true, stdio: 'ignore', env: { ...process.env, ...env } });
  return {
    child,
    stop: () => {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    },
  };
}

// The windows named as the program's, by the process that shows each.
const programWindows = () => visibleWindows('^Velisk$').map((id) => ({ id, pid: windowPid(id) }));

test('the window carries the desktop name and the icon; caches go to the cache folder', { skip }, async () => {
  const driver = await startApp(session.env);
  try {
    const window = await mainWindow();
    assert.match(xprop(window, 'WM_CLASS'), new RegExp(`= "${DESKTOP_ID}", "${DESKTOP_ID}"$`, 'm'));
    // The icon in the sizes a task bar asks for, the largest as drawn.
    const sizes = [...xprop(window, '_NET_WM_ICON').matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
    assert.deepEqual(sizes, ['16x16', '24x24', '32x32', '48x48', '64x64', '128x128']);

    // The page's storage stays in the data folder; what WebKit caches goes to
    // $XDG_CACHE_HOME under the desktop name.
    await invoke(driver, 'table_info', {});
    const cache = join(session.env.XDG_CACHE_HOME, DESKTOP_ID);
    await waitUntil(() => existsSync(cache) && readdirSync(cache).length > 0, { what: `WebKit's cache in ${cache}` });
    const data = join(session.env.XDG_DATA_HOME, 'fr.veilmaskwright');
    assert.ok(existsSync(data), `no data folder ${data}`);
    assert.equal(existsSync(join(data, 'cache')), false, 'a cache in the data folder');
  } finally {
    await stopApp(driver);
  }
});

test('a second start shows the first window and ends; the first still answers', { skip }, async () => {
  const bus = sessionBus();
  const env = { ...session.env, ...bus.env };
  const driver = await startApp(env);
  let second = null;
  try {
    const [first] = programWindows();
    // The first start holds the desktop name on the session bus.
    const owner = execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', DESKTOP_ID],
    { encoding: 'utf8', timeout: 10000, env: { ...process.env, ...env } });
    assert.equal(Number(owner.match(/uint32 (\d+)/)[1]), first.pid);

    second = startProduct(env);
    await waitUntil(() => second.child.exitCode !== null || second.child.signalCode !== null,
      { what: 'the second start to end' });
    assert.equal(second.child.exitCode, 0);
    assert.deepEqual(programWindows(), [first]);
    const answer = await invoke(driver, 'table_info', {});
    assert.equal(answer.ok, true, JSON.stringify(answer));
  } finally {
    second?.stop();
    await stopApp(driver);
    bus.stop();
  }
});

test('without a session bus each start runs on its own', { skip }, async () => {
  const env = { ...session.env, DBUS_SESSION_BUS_ADDRESS: 'disabled:' };
  const driver = await startApp(env);
  const other = startProduct(env);
  try {
    const windows = await waitUntil(() => programWindows().length === 2 && programWindows(),
      { what: 'a window for each start' });
    const pids = windows.map((w) => w.pid);
    assert.ok(pids.includes(other.child.pid) && pids[0] !== pids[1], `windows of ${pids}, the product ${other.child.pid}`);
    assert.equal((await invoke(driver, 'table_info', {})).ok, true);
  } finally {
    other.stop();
    await stopApp(driver);
  }
});
