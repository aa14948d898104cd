// Keys, pointer moves and window searches under Xvfb, through xdotool, and the
// waits for what X shows: a test waits for the state it needs (a window shown
// or gone, a menu mapped), never for a fixed time.
import { execFileSync, spawnSync } from 'node:child_process';

export function hasXdotool() {
  try {
    execFileSync('xdotool', ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

export const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8', timeout: 10000 });

const POLL_MS = 50;
const tick = () => new Promise((resolve) => setTimeout(resolve, POLL_MS));

// Asks `check` (sync or async) again and again, a short tick apart, until it
// gives a truthy value, which is returned; past the deadline it fails, naming
// `what` and the last value.
export async function waitUntil(check, { timeoutMs = 15000, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let value;
  for (;;) {
    value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last value ${JSON.stringify(value)})`);
    await tick();
  }
}

// The windows `xdotool search` finds with `args`. It answers 1, saying
// nothing, when it finds none. A window that goes while the search reads it
// (GTK's and WebKit's short-lived windows, a menu closing) makes X refuse the
// read with BadWindow and ends the search: that search is made again, the
// windows being there or not by then. Anything else fails.
function search(...args) {
  for (let attempt = 1; ; attempt++) {
    const result = spawnSync('xdotool', ['search', ...args], { encoding: 'utf8', timeout: 10000 });
    if (result.error) throw result.error;
    if (result.status === 0) return result.stdout.trim().split('\n').filter(Boolean);
    if (result.status === 1 && !result.stderr.trim()) return [];
    if (!/BadWindow/.test(result.stderr) || attempt === 20)
      throw new Error(`xdotool search ${args.join(' ')}: ${result.stderr.trim() || `exit ${result.status}`}`);
  }
}

// The visible windows whose name matches `name` (a regular expression).
export const visibleWindows = (name) => search('--onlyvisible', '--name', name);

// The visible windows of the process `pid`: its main window, and its menus
// while they are open.
export const windowsOf = (pid) => search('--onlyvisible', '--pid', pid);

export function isVisible(id) {
  try {
    return execFileSync('xwininfo', ['-id', id], { encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'ignore'] })
      .includes('Map State: IsViewable');
  } catch {
    return false; // gone
  }
}

// The first visible window named `name`, once there is one. Polled rather
// than `search --sync`, which would block this process's event loop while
// the request that opens the window is still to be sent.
export const waitForWindow = (name, what = `a window named ${name}`) =>
  waitUntil(() => visibleWindows(name)[0], { what });

export const waitWindowGone = (id, what = `window ${id} to close`, timeoutMs = 15000) =>
  waitUntil(() => !isVisible(id), { what, timeoutMs });

export const windowPid = (id) => Number(xdotool('getwindowpid', id).trim());

const shellValues = (text) => Object.fromEntries(text.trim().split('\n').map((line) => line.split('=')));

// No window manager under Xvfb: keys go to the window under the pointer, or to
// the one given the focus. Both are in place when this resolves. (xdotool's
// own `mousemove --sync` waits forever when the pointer is already there.)
export async function pointInto(id, x = 400, y = 300) {
  const geometry = shellValues(xdotool('getwindowgeometry', '--shell', id));
  const target = [Number(geometry.X) + x, Number(geometry.Y) + y];
  xdotool('mousemove', '--window', id, x, y);
  await waitUntil(() => {
    const at = shellValues(xdotool('getmouselocation', '--shell'));
    return Number(at.X) === target[0] && Number(at.Y) === target[1];
  }, { what: `the pointer in window ${id}` });
  // A dialog that was shown and closed may have left the focus nowhere.
  xdotool('windowfocus', '--sync', id);
}

// The geometry of a window: X, Y, WIDTH and HEIGHT as numbers.
export const geometryOf = (id) =>
  Object.fromEntries(Object.entries(shellValues(xdotool('getwindowgeometry', '--shell', id))).map(([k, v]) => [k, Number(v)]));

// The open menus of the program whose main window is `main`: its other
// visible windows.
export const openMenus = (pid, main) => windowsOf(pid).filter((id) => id !== main);

// Presses `key` in the program's menus and waits until `count` menus are open
// (0 when the key closes them), or one of the counts when `count` is a list.
export async function menuKey(pid, main, key, count) {
  const counts = [count].flat();
  xdotool('key', key);
  let seen = [];
  try {
    return await waitUntil(() => {
      seen = openMenus(pid, main);
      return counts.includes(seen.length) && seen;
    }, { what: `${counts.join(' or ')} open menu(s) after ${key}` });
  } catch (error) {
    // Which windows were open, and which one had the keys, tell most failures.
    const shown = seen.map((id) => `${id} ${JSON.stringify(geometryOf(id))}`).join(', ') || 'none';
    error.message += ` (open: ${shown}; focus: ${xdotool('getwindowfocus', '-f').trim()}, main: ${main})`;
    throw error;
  }
}
