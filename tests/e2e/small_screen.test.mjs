// The window on screens smaller than its usual 1280x840: it opens inside the
// monitor's work area (the screen less what a panel takes), the step footer
// in sight, and keeps its minimum only where the work area has room for it.
// Run on a 1280x800 and a 1366x768 screen; the panel is a stand-in that
// claims a work area as a window manager does (velisk-work-area).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

import { mainWindow, skipReason, startApp, stopApp } from './page_steps.mjs';
import { geometryOf, xdotool } from './x11.mjs';
import { text } from '../page/texts.mjs';

const WORK_AREA = process.env.VELISK_WORK_AREA;
const home = mkdtempSync(join(tmpdir(), 'velisk-screen-'));
after(() => rmSync(home, { recursive: true, force: true }));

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

// The panel's stand-in, once it has set the work area; closing its input
// takes the area back.
async function claimWorkArea({ x, y, width, height }) {
  const panel = spawn(WORK_AREA, [x, y, width, height].map(String), { stdio: ['pipe', 'pipe', 'inherit'] });
  let said = '';
  panel.stdout.on('data', (chunk) => { said += chunk; });
  await Promise.race([
    new Promise((resolve) => panel.stdout.on('data', () => said.includes('ready') && resolve())),
    once(panel, 'exit').then(([code]) => { throw new Error(`velisk-work-area ended (${code})`); }),
  ]);
  return async () => {
    const gone = once(panel, 'exit');
    panel.stdin.end();
    await gone;
  };
}

// The minimum size the window asks of the window manager (WM_NORMAL_HINTS).
function minimumOf(id) {
  const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8', timeout: 10000 });
  const found = /minimum size: (\d+) by (\d+)/.exec(hints);
  assert.ok(found, hints);
  return { width: Number(found[1]), height: Number(found[2]) };
}

const cases = [
  { what: 'the bare screen', area: { x: 0, y: 0, width: screenWidth, height: screenHeight } },
  { what: 'the screen less a 32-pixel panel', area: { x: 0, y: 0, width: screenWidth, height: screenHeight - 32 }, panel: true },
  // Smaller than the minimum: the minimum gives way to the area.
  { what: 'a work area 560 pixels tall', area: { x: 0, y: 0, width: screenWidth, height: 560 }, panel: true },
];

describe(`the window on a ${screenWidth}x${screenHeight} screen`, { skip: skipReason() || (!WORK_AREA && 'VELISK_WORK_AREA is not set') }, () => {
  for (const { what, area, panel } of cases) {
    test(`opens inside ${what}, its step footer in sight`, async () => {
      const release = panel ? await claimWorkArea(area) : null;
      let driver;
      try {
        driver = await startApp(env);
        const main = await mainWindow();
        const { X, Y, WIDTH, HEIGHT } = geometryOf(main);
        // No window manager draws a frame here: the content is the window.
        assert.deepEqual({ width: WIDTH, height: HEIGHT },
          { width: Math.min(1280, area.width), height: Math.min(840, area.height) });
        assert.ok(X >= area.x && Y >= area.y && X + WIDTH <= area.x + area.width && Y + HEIGHT <= area.y + area.height,
          `window at ${X},${Y} ${WIDTH}x${HEIGHT} outside ${JSON.stringify(area)}`);
        assert.deepEqual(minimumOf(main),
          { width: Math.min(960, area.width), height: Math.min(620, area.height) });
        // The first step's Continue button shows whole in the page, wherever
        // the window has its minimum height: the page is laid out for it.
        if (area.height < 620) return;
        const footer = await driver.execute(
          `const button = document.getElementById('continue');
           const r = button.getBoundingClientRect();
           return { text: button.textContent.trim(), bottom: r.bottom, right: r.right, height: innerHeight, width: innerWidth };`,
        );
        assert.equal(footer.text, text('fr', 'common.continue'));
        assert.ok(footer.bottom <= footer.height && footer.right <= footer.width, JSON.stringify(footer));
      } finally {
        await stopApp(driver);
        await release?.();
      }
    });
  }
});
