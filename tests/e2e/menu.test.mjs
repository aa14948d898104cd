// The native menu bar and the web view's own environment, in the real window
// under Xvfb: the test build driven by WebKitWebDriver, keys and clicks from
// xdotool, and the product started by itself where the exit code matters.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Driver } from './webdriver.mjs';
import { invoke, startApp, stopApp } from './page_steps.mjs';
import { hasXdotool, pause, xdotool } from './x11.mjs';
import { text, pluralText } from '../page/texts.mjs';

const TEST_SHELL = process.env.VELISK_TEST_SHELL;
const PRODUCT = process.env.VELISK_PRODUCT;
// Where to leave pictures of the open menus, when set.
const SCREENSHOTS = process.env.VELISK_SCREENSHOTS;

const home = mkdtempSync(join(tmpdir(), 'velisk-menu-'));
const env = {
  GSETTINGS_BACKEND: 'memory',
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'),
  LC_ALL: '',
  LC_MESSAGES: '',
  LANG: 'fr_FR.UTF-8',
};
const drivers = [];
process.on('exit', () => {
  for (const driver of drivers) driver.kill();
  rmSync(home, { recursive: true, force: true });
});

function visibleWindows(name) {
  try {
    return xdotool('search', '--onlyvisible', '--name', name).trim().split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool answers 1 when it finds none
  }
}

// No window manager under Xvfb: keys go to the window under the pointer.
async function pointInto(name) {
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', name).trim().split('\n')[0];
  xdotool('mousemove', '--window', id, 400, 300);
  // A dialog that was shown and closed may have left the focus nowhere.
  xdotool('windowfocus', id);
  await pause(300);
  return id;
}

function screenshot(name) {
  if (!SCREENSHOTS) return;
  mkdirSync(SCREENSHOTS, { recursive: true });
  execFileSync('import', ['-window', 'root', join(SCREENSHOTS, name)], { timeout: 10000 });
}

// Every window shown but the program's own (a file dialog the page opened).
async function closeOtherWindows() {
  for (const id of visibleWindows('.')) {
    let name = '';
    try {
      name = xdotool('getwindowname', id).trim();
    } catch {
      continue;
    }
    if (name === 'Velisk' || name === '') continue;
    xdotool('mousemove', '--window', id, 40, 40);
    await pause(300);
    xdotool('key', 'Escape');
    for (let i = 0; i < 30 && visibleWindows('.').includes(id); i++) await pause(100);
  }
}

const needs = (!TEST_SHELL && 'VELISK_TEST_SHELL is not set') || (!hasXdotool() && 'needs xdotool');

describe('the menu bar of the test build', { skip: needs }, () => {
  let driver;

  before(async () => {
    driver = await startApp(env);
    await driver.execute(
      `window.__menu = [];
       window.__keys = [];
       window.__copies = 0;
       window.__velisk.listen('menu', (id) => window.__menu.push(id));
       document.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key !== 'Control') window.__keys.push(e.key); });
       document.addEventListener('copy', () => { window.__copies += 1; });`,
    );
  });

  after(() => stopApp(driver));

  test('the menus open in French, then in English', async () => {
    await pointInto('^Velisk$');
    for (const [lang, file] of [['fr', 'menu-fr'], ['en', 'menu-en']]) {
      assert.deepEqual(await invoke(driver, 'set_menu_language', { lang, autoUpdate: lang === 'en' }),
        { ok: true, value: null });
      await pause(300);
      xdotool('key', 'F10');
      await pause(500);
      screenshot(`${file}-file.png`);
      xdotool('key', 'Right');
      await pause(400);
      screenshot(`${file}-edit.png`);
      // Down to the Language submenu of View, which Right opens.
      for (const key of ['Right', 'Right', 'Down', 'Right']) xdotool('key', key);
      await pause(400);
      screenshot(`${file}-view.png`);
      for (const key of ['Escape', 'Escape', 'Escape']) xdotool('key', key);
      await pause(300);
      // Left of File wraps round to Help.
      for (const key of ['F10', 'Left']) xdotool('key', key);
      await pause(400);
      screenshot(`${file}-help.png`);
      xdotool('key', 'Escape');
      await pause(300);
      xdotool('key', 'Escape');
      await pause(300);
    }
    // Walking the menus is not clicking them.
    assert.deepEqual(await driver.execute('return window.__menu'), []);
  });

  test('Ctrl+O after two rebuilds of the bar sends one "open" to the page', async () => {
    const height = await driver.execute('return window.innerHeight');
    for (const lang of ['en', 'fr'])
      assert.equal((await invoke(driver, 'set_menu_language', { lang, autoUpdate: false })).ok, true);
    // One bar above the page, the old ones gone: the page keeps its height.
    await pause(300);
    assert.equal(await driver.execute('return window.innerHeight'), height);
    await driver.execute('window.__menu.length = 0; window.__keys.length = 0;');
    await pointInto('^Velisk$');
    xdotool('key', 'ctrl+o');
    await driver.waitFor('return window.__menu.length >= 1', { what: 'the menu event' });
    // Time for a second event, had a rebuild left an accelerator behind.
    await pause(1500);
    assert.deepEqual(await driver.execute('return window.__menu'), ['open']);
    // The shortcut is the menu's: the page never sees the key.
    assert.deepEqual(await driver.execute('return window.__keys'), []);
    await closeOtherWindows();
  });

  test('Ctrl+Z and Ctrl+C reach the page, and the copy is the page\'s', async () => {
    await driver.execute(
      `window.__menu.length = 0; window.__keys.length = 0; window.__copies = 0;
       const range = document.createRange();
       range.selectNodeContents(document.querySelector('.topbar .brand'));
       getSelection().removeAllRanges();
       getSelection().addRange(range);`,
    );
    await pointInto('^Velisk$');
    xdotool('key', 'ctrl+z');
    xdotool('key', 'ctrl+y');
    xdotool('key', 'ctrl+c');
    await driver.waitFor('return window.__keys.length >= 3 && window.__copies >= 1', { what: 'the keys' });
    assert.deepEqual(await driver.execute('return window.__keys'), ['z', 'y', 'c']);
    assert.equal(await driver.execute('return window.__copies'), 1);
    assert.deepEqual(await driver.execute('return window.__menu'), []);
  });

  test('Ctrl+2, Ctrl+1 and F1 are the menu\'s, and the page acts on them', async () => {
    await driver.execute('window.__menu.length = 0;');
    await pointInto('^Velisk$');
    const onTab = () => driver.execute("return document.querySelector('.topbar .tab.on').id");
    xdotool('key', 'ctrl+2');
    await driver.waitFor('return window.__menu.length >= 1', { what: 'a menu event' });
    assert.equal(await onTab(), 'tab-reidentify');
    xdotool('key', 'ctrl+1');
    xdotool('key', 'F1');
    await driver.waitFor('return window.__menu.length >= 3', { what: 'three menu events' });
    assert.deepEqual(await driver.execute('return window.__menu'), ['view_reidentify', 'view_anonymize', 'guide']);
    assert.equal(await onTab(), 'tab-anonymize');
    // The guide is the page's own dialog; Escape closes it.
    const guideTitle = "const h = document.querySelector('.overlay .modal-head h2'); return h ? h.textContent : null;";
    assert.equal(await driver.execute(guideTitle), text('fr', 'guide.title'));
    await pause(300);
    xdotool('key', 'Escape');
    await driver.waitFor("return !document.querySelector('.overlay')", { what: 'the guide closed' });
  });
});

// The page as it stands in its window: language, theme, table chip.
const pageFacts = (driver) =>
  driver.execute(
    `return {
       lang: document.documentElement.lang,
       theme: document.documentElement.getAttribute('data-theme'),
       tab: document.getElementById('tab-anonymize').textContent,
       chip: document.getElementById('table-chip').textContent,
       navigator: navigator.language,
     };`,
  );

describe('the web view\'s own environment', { skip: !TEST_SHELL && 'VELISK_TEST_SHELL is not set' }, () => {
  test('the page boots in the language of the locale', async () => {
    for (const [LANG, lang] of [['fr_FR.UTF-8', 'fr'], ['en_US.UTF-8', 'en']]) {
      const dataHome = mkdtempSync(join(home, 'lang-'));
      const driver = await startApp({ ...env, LANG, XDG_DATA_HOME: dataHome });
      try {
        const facts = await pageFacts(driver);
        assert.deepEqual(facts, {
          lang,
          theme: null,
          tab: text(lang, 'nav.anonymize'),
          chip: pluralText(lang, 'table.count', 0),
          navigator: lang === 'fr' ? 'fr-FR' : 'en-US',
        }, LANG);
      } finally {
        await stopApp(driver);
      }
    }
  });

  test('the language and theme chosen from the menu survive a restart, kept in the local data folder', async () => {
    const sessionEnv = { ...env, XDG_DATA_HOME: mkdtempSync(join(home, 'restart-')) };
    const first = await startApp(sessionEnv);
    try {
      assert.equal((await pageFacts(first)).lang, 'fr');
      // The page's own handling of the menu's items, as the window delivers them.
      await first.execute("window.__velisk.event('menu', '\"lang_en\"'); window.__velisk.event('menu', '\"theme_dark\"');");
      assert.deepEqual(await pageFacts(first), {
        lang: 'en', theme: 'dark', tab: text('en', 'nav.anonymize'), chip: pluralText('en', 'table.count', 0), navigator: 'fr-FR',
      });
      // WebKit commits the page's storage to disk on a timer of its own.
      await pause(1000);
    } finally {
      await stopApp(first);
    }
    const folder = join(sessionEnv.XDG_DATA_HOME, 'fr.veilmaskwright');
    assert.ok(existsSync(join(folder, 'localstorage')), `no local storage in ${folder}`);
    const second = await startApp(sessionEnv);
    try {
      assert.deepEqual(await pageFacts(second), {
        lang: 'en', theme: 'dark', tab: text('en', 'nav.anonymize'), chip: pluralText('en', 'table.count', 0), navigator: 'fr-FR',
      });
    } finally {
      await stopApp(second);
    }
  });
});

describe('the web view\'s default environment', { skip: !TEST_SHELL && 'VELISK_TEST_SHELL is not set' }, () => {
  test('a local data folder that cannot be made leaves the page in the default one', async () => {
    // A file where the data home should be: its folder cannot be created.
    const blocked = join(home, 'not-a-folder');
    writeFileSync(blocked, '');
    const driver = await Driver.start({ env: { ...env, XDG_DATA_HOME: blocked } });
    drivers.push(driver);
    try {
      await driver.newSession(TEST_SHELL, ['--automation']);
      const chip = await driver.waitFor(
        "const e = document.getElementById('table-chip'); return e && e.textContent;",
        { what: 'the page' },
      );
      assert.equal(chip, pluralText('fr', 'table.count', 0));
    } finally {
      await stopApp(driver);
    }
  });
});

describe('the product binary\'s menu', { skip: (!PRODUCT && 'VELISK_PRODUCT is not set') || (!hasXdotool() && 'needs xdotool') }, () => {
  test('Fichier > Quitter ends the program with exit code 0', async () => {
    const app = spawn(PRODUCT, [], { detached: true, stdio: 'ignore', env: { ...process.env, ...env } });
    const exited = once(app, 'exit');
    try {
      await pointInto('^Velisk$');
      await pause(1000);
      // The File menu opens on its first item; Up wraps round to Quitter.
      xdotool('key', 'alt+f');
      await pause(500);
      xdotool('key', 'Up');
      await pause(300);
      xdotool('key', 'Return');
      const [code, signal] = await Promise.race([exited, pause(10000).then(() => ['timeout', null])]);
      assert.deepEqual([code, signal], [0, null]);
    } finally {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
  });
});
