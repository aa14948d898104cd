// The page zooms with the usual keys, and the level holds across a restart.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pathSession, startApp, stopApp, xdotool, pointIntoWindow, storageWritten } from './page_steps.mjs';

const session = pathSession('zoom', { start: false });

// The page's width in CSS pixels shrinks as the zoom grows: the zoom is the
// window's width over it.
const zoomOf = async (driver, full) => full / (await driver.execute('return window.innerWidth'));
const near = (a, b) => Math.abs(a - b) < 0.02;

async function press(driver, key, level, full) {
  xdotool('key', key);
  await driver.waitFor(`return Math.abs(${full} / window.innerWidth - ${level}) < 0.02`, { what: `the page at ${level * 100} % after ${key}` });
}

test('Ctrl++, Ctrl+-, Ctrl+0 zoom the page, and the level is kept', { skip: session.skip }, async () => {
  let driver = await startApp(session.env);
  session.driver = driver;
  const full = await driver.execute('return window.innerWidth');
  await pointIntoWindow();
  await press(driver, 'ctrl+plus', 1.1, full);
  await press(driver, 'ctrl+equal', 1.25, full);
  await press(driver, 'ctrl+KP_Add', 1.5, full);
  await press(driver, 'ctrl+minus', 1.25, full);
  await press(driver, 'ctrl+KP_Subtract', 1.1, full);
  await press(driver, 'ctrl+0', 1, full);
  await press(driver, 'ctrl+minus', 0.9, full);
  await press(driver, 'ctrl+KP_0', 1, full);
  for (const level of [1.1, 1.25, 1.5, 1.75, 2]) await press(driver, 'ctrl+plus', level, full);
  await storageWritten(driver, session.env.XDG_DATA_HOME);
  await stopApp(driver);
  session.driver = null;

  driver = await startApp(session.env);
  session.driver = driver;
  await driver.waitFor(`return Math.abs(${full} / window.innerWidth - 2) < 0.02`, { what: 'the page at 200 % after a restart' });
  assert.ok(near(await zoomOf(driver, full), 2));
  await pointIntoWindow();
  await press(driver, 'ctrl+0', 1, full);
  await storageWritten(driver, session.env.XDG_DATA_HOME);
  await stopApp(driver);
  session.driver = null;
  driver = await startApp(session.env);
  session.driver = driver;
  // 100 % is stored as no level at all.
  assert.equal(await driver.execute("return localStorage.getItem('veilmaskwright.zoom')"), null);
  assert.ok(near(await zoomOf(driver, full), 1), 'back at 100 % after a restart');
});
