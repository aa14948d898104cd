// "Follow system" follows the desktop's colour scheme as the settings portal
// tells it, at start and when the user changes it while the program runs.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { pathSession, startApp, stopApp } from './page_steps.mjs';

const session = pathSession('scheme', { start: false, bus: true });
const PORTAL = fileURLToPath(new URL('./settings_portal.py', import.meta.url));

// The portal stand-in on the session's bus; `set(n)` changes the scheme and
// resolves once the change is signalled.
async function startPortal(scheme) {
  const child = spawn('/usr/bin/python3', [PORTAL, String(scheme)], {
    env: { ...process.env, ...session.busEnv }, stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const next = async (want) => {
    const { value, done } = await lines.next();
    assert.equal(done ? 'the portal ended' : value, want);
  };
  await next('ready');
  return {
    set: async (n) => { child.stdin.write(`${n}\n`); await next('changed'); },
    stop: async () => { child.stdin.end(); if (child.exitCode === null) await once(child, 'exit'); },
  };
}

const DARK_BG = 'rgb(19, 21, 20)';
const LIGHT_BG = 'rgb(244, 245, 242)';
const looks = (driver) => driver.execute(
  `return { dark: matchMedia('(prefers-color-scheme: dark)').matches,
            bg: getComputedStyle(document.body).backgroundColor };`);
const waitLook = (driver, dark) =>
  driver.waitFor(`return matchMedia('(prefers-color-scheme: dark)').matches === ${dark}
                  && getComputedStyle(document.body).backgroundColor === '${dark ? DARK_BG : LIGHT_BG}'`,
  { what: dark ? 'the page dark' : 'the page light' });

test('the page follows the portal\'s colour scheme, also when it changes', { skip: session.skip }, async () => {
  const portal = await startPortal(1);
  try {
    const driver = await startApp(session.env);
    session.driver = driver;
    await waitLook(driver, true);
    await portal.set(2);
    await waitLook(driver, false);
    await portal.set(1);
    await waitLook(driver, true);
    // No preference: GTK's own setting, light here.
    await portal.set(0);
    await waitLook(driver, false);
    // A theme the user chose in the page holds whatever the desktop says.
    await driver.execute("document.documentElement.setAttribute('data-theme', 'light')");
    await portal.set(1);
    await driver.waitFor("return matchMedia('(prefers-color-scheme: dark)').matches", { what: 'the desktop dark' });
    assert.equal((await looks(driver)).bg, LIGHT_BG);
    await stopApp(driver);
    session.driver = null;
  } finally {
    await portal.stop();
  }
});
