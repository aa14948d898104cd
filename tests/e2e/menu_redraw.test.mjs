// The page drawn back where a menu or a dialog of the shell covered it, on an X display
// without a compositing manager (as Xvfb is): X keeps nothing of what a menu
// hides, and the window must draw it again once the menu closes. The screen's
// pixels under the closed menu are compared with those before it opened.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { invoke, mainWindow, skipReason, startApp, stopApp } from './page_steps.mjs';
import {
  geometryOf, menuKey, openMenus, pointInto, waitForWindow, waitUntil, waitWindowGone, windowPid, xdotool,
} from './x11.mjs';
import { text } from '../page/texts.mjs';

const home = mkdtempSync(join(tmpdir(), 'velisk-redraw-'));
const SCREENSHOTS = process.env.VELISK_SCREENSHOTS;
const env = {
  GSETTINGS_BACKEND: 'memory',
  LC_ALL: '',
  LC_MESSAGES: '',
  LANGUAGE: '',
  LANG: 'fr_FR.UTF-8',
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'),
};

const [screenWidth, screenHeight] = xdotool('getdisplaygeometry').trim().split(/\s+/).map(Number);

// The whole screen as RGB bytes, three a pixel.
const grab = () => execFileSync('import', ['-window', 'root', '-depth', '8', 'rgb:-'],
  { timeout: 10000, maxBuffer: 4 * screenWidth * screenHeight });

// How many pixels of `area` differ between two grabs.
function differing(a, b, { X, Y, WIDTH, HEIGHT }) {
  let count = 0;
  for (let y = Math.max(Y, 0); y < Math.min(Y + HEIGHT, screenHeight); y++) {
    for (let x = Math.max(X, 0); x < Math.min(X + WIDTH, screenWidth); x++) {
      const i = 3 * (y * screenWidth + x);
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) count++;
    }
  }
  return count;
}

// How many colours show in `area`: a page not yet drawn has one or two.
function colours(pixels, { X, Y, WIDTH, HEIGHT }) {
  const seen = new Set();
  for (let y = Math.max(Y, 0); y < Math.min(Y + HEIGHT, screenHeight); y += 3) {
    for (let x = Math.max(X, 0); x < Math.min(X + WIDTH, screenWidth); x += 3) {
      const i = 3 * (y * screenWidth + x);
      seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    }
  }
  return seen.size;
}

function keep(name, pixels) {
  if (!SCREENSHOTS) return;
  const file = join(SCREENSHOTS, `${name}.rgb`);
  writeFileSync(file, pixels);
  execFileSync('convert', ['-size', `${screenWidth}x${screenHeight}`, '-depth', '8', `rgb:${file}`, join(SCREENSHOTS, `${name}.png`)]);
  rmSync(file);
}

describe('the page under a closed menu or dialog', { skip: skipReason() }, () => {
  let driver;
  let main;
  let pid;
  const whole = { X: 0, Y: 0, WIDTH: screenWidth, HEIGHT: screenHeight };

  before(async () => {
    driver = await startApp(env);
    main = await mainWindow();
    pid = windowPid(main);
    // The bar the page asked for at boot, in place before the keys.
    assert.equal((await invoke(driver, 'set_menu_language', { lang: 'fr', autoUpdate: false })).ok, true);
  });

  after(async () => {
    await stopApp(driver);
    rmSync(home, { recursive: true, force: true });
  });

  // The screen once the page shows on it and two grabs in a row agree:
  // nothing is still being drawn.
  async function settled() {
    const { X, Y, WIDTH, HEIGHT } = geometryOf(main);
    let last = grab();
    return waitUntil(() => {
      const next = grab();
      const same = differing(last, next, whole) === 0;
      last = next;
      return same && colours(next, { X, Y: Y + 40, WIDTH, HEIGHT: HEIGHT - 40 }) > 16 && next;
    }, { what: 'the page drawn and the screen settled', timeoutMs: 30000 });
  }

  test('the open dialog leaves no hole once closed', async () => {
    await pointInto(main, 1100, 500);
    const before = await settled();
    xdotool('key', 'ctrl+o');
    const dialog = await waitForWindow(`^${text('fr', 'import.openTitle')}$`, 'the open dialog');
    const covered = [geometryOf(dialog)];
    await pointInto(dialog, 40, 40);
    xdotool('key', 'Escape');
    await waitWindowGone(dialog);
    // The pointer back where it was: what it hovers is drawn as hovered.
    await pointInto(main, 1100, 500);
    await pagePaintedBack(before, covered, 'dialog');
  });

  // Waits until the page shows again under `covered` as it did `before`.
  async function pagePaintedBack(before, covered, name) {
    let after;
    try {
      await waitUntil(() => {
        after = grab();
        return covered.every((area) => differing(before, after, area) === 0);
      }, { what: `the page drawn again under ${JSON.stringify(covered)}`, timeoutMs: 5000 });
    } catch (error) {
      keep(`redraw-before-${name}`, before);
      keep(`redraw-after-${name}`, after);
      error.message += ` (${covered.map((area) => differing(before, after, area)).join(', ')} pixel(s) differ)`;
      throw error;
    }
  }

  for (const [menu, keys] of [['File', []], ['Tools', ['Right', 'Right']], ['View, with its Language submenu', ['Right', 'Right', 'Right', 'Down', 'Right']]]) {
    test(`the ${menu} menu leaves no hole once closed`, async () => {
      await pointInto(main, 1100, 500);
      const before = await settled();
      const [first] = await menuKey(pid, main, 'F10', 1);
      let open = [first];
      for (const key of keys) {
        xdotool('key', key);
        // Down moves within the menu; Right opens the next menu, or the
        // submenu of the item it is on.
        if (key === 'Down') continue;
        open = await waitUntil(() => {
          const now = openMenus(pid, main);
          return now.length >= 1 && now.join() !== open.join() && now;
        }, { what: `the menus after ${key}` });
      }
      const covered = open.map(geometryOf);
      await menuKey(pid, main, 'Escape', 0);
      xdotool('key', 'Escape');
      await pagePaintedBack(before, covered, menu.split(',')[0]);
    });
  }
});
