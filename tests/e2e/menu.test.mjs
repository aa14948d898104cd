// The native menu bar and the web view's own environment, in the real window
// under Xvfb: the test build driven by WebKitWebDriver, keys and clicks from
// xdotool, and the product started by itself where the exit code matters.
// Keys are pressed once the state they act on is there (the bar built, a menu
// mapped), never after a fixed pause.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Driver } from './webdriver.mjs';
import { invoke, mainWindow, startApp, stopApp, storageWritten } from './page_steps.mjs';
import {
  hasXdotool, xdotool, waitUntil, waitForWindow, waitWindowGone, pointInto, geometryOf, windowPid, openMenus, menuKey,
} from './x11.mjs';
import { hasAtspi, sessionBus, readMenuBar } from './atspi_menu.mjs';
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

function screenshot(name) {
  if (!SCREENSHOTS) return;
  mkdirSync(SCREENSHOTS, { recursive: true });
  execFileSync('import', ['-window', 'root', join(SCREENSHOTS, name)], { timeout: 10000 });
}

const needs = (!TEST_SHELL && 'VELISK_TEST_SHELL is not set') || (!hasXdotool() && 'needs xdotool');

describe('the menu bar of the test build', { skip: needs }, () => {
  let driver;
  // The program's window and process: its menus are its other windows.
  let main;
  let pid;

  before(async () => {
    driver = await startApp(env);
    main = await mainWindow();
    pid = windowPid(main);
    await driver.execute(
      `window.__menu = [];
       window.__keys = [];
       window.__copies = 0;
       window.__velisk.listen('menu', (id) => window.__menu.push(id));
       document.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key !== 'Control') window.__keys.push(e.key); });
       document.addEventListener('copy', () => { window.__copies += 1; });
       // The page takes its time over an Escape, as on a busy machine: a key
       // the test sends with no menu open comes back from the web view late.
       document.addEventListener('keydown', (e) => {
         if (e.key !== 'Escape') return;
         const until = Date.now() + 150;
         while (Date.now() < until);
       });`,
    );
  });

  after(() => stopApp(driver));

  test('the menus open in French, then in English', async () => {
    await pointInto(main);
    for (const [lang, file] of [['fr', 'menu-fr'], ['en', 'menu-en']]) {
      // The bar is rebuilt before the call is answered.
      assert.deepEqual(await invoke(driver, 'set_menu_language', { lang, autoUpdate: lang === 'en' }),
        { ok: true, value: null });
      const [fileMenu] = await menuKey(pid, main, 'F10', 1);
      screenshot(`${file}-file.png`);
      xdotool('key', 'Right');
      await waitUntil(() => {
        const open = openMenus(pid, main);
        return open.length === 1 && open[0] !== fileMenu;
      }, { what: 'the next menu open' });
      screenshot(`${file}-edit.png`);
      // Down to the Language submenu of View, which Right opens.
      for (const key of ['Right', 'Right', 'Down']) xdotool('key', key);
      await menuKey(pid, main, 'Right', 2);
      screenshot(`${file}-view.png`);
      // Escape closes the submenu and the menus above it, and the bar lets the
      // keys go. No key more: with no menu open, a key goes to the web view,
      // which hands back the ones the page leaves, late when the machine is
      // busy; an Escape handed back then closes the menu the next key opened.
      await menuKey(pid, main, 'Escape', 0);
      // Left of File wraps round to Help.
      const [helpFirst] = await menuKey(pid, main, 'F10', 1);
      xdotool('key', 'Left');
      await waitUntil(() => {
        const open = openMenus(pid, main);
        return open.length === 1 && open[0] !== helpFirst;
      }, { what: 'the Help menu open' });
      screenshot(`${file}-help.png`);
      await menuKey(pid, main, 'Escape', 0);
    }
    // Walking the menus is not clicking them.
    assert.deepEqual(await driver.execute('return window.__menu'), []);
  });

  test('the bar asked for again as it stands keeps its open menu open', async () => {
    await pointInto(main);
    const bar = { lang: 'fr', autoUpdate: false };
    assert.equal((await invoke(driver, 'set_menu_language', bar)).ok, true);
    const [fileMenu] = await menuKey(pid, main, 'F10', 1);
    // As the page asks for its bar when it boots, the user may already be in
    // the menu the setup built.
    assert.deepEqual(await invoke(driver, 'set_menu_language', bar), { ok: true, value: null });
    // A bridge round trip later, a rebuilt bar would have taken the menu with it.
    assert.equal((await invoke(driver, 'table_info', {})).ok, true);
    assert.deepEqual(openMenus(pid, main), [fileMenu]);
    await menuKey(pid, main, 'Escape', 0);
  });

  test('Ctrl+O after two rebuilds of the bar sends one "open" to the page', async () => {
    const height = await driver.execute('return window.innerHeight');
    // A bar asked for as it stands is kept: at least two of these are new.
    for (const lang of ['fr', 'en', 'fr'])
      assert.equal((await invoke(driver, 'set_menu_language', { lang, autoUpdate: false })).ok, true);
    // One bar above the page, the old ones gone: the window made 40 pixels
    // taller gives the page 40 pixels more, once the page hears of it.
    const { WIDTH, HEIGHT } = geometryOf(main);
    xdotool('windowsize', main, WIDTH, HEIGHT + 40);
    const grown = await driver.waitFor(`return window.innerHeight !== ${height} && window.innerHeight`, {
      what: 'the page resized',
    });
    assert.equal(grown, height + 40);
    await driver.execute('window.__menu.length = 0; window.__keys.length = 0;');
    await pointInto(main);
    xdotool('key', 'ctrl+o');
    await driver.waitFor('return window.__menu.length >= 1', { what: 'the menu event' });
    // The page opens its dialog; closed, it gives the keys back.
    const dialog = await waitForWindow(`^${text('fr', 'import.openTitle')}$`, 'the open dialog');
    await pointInto(dialog, 40, 40);
    xdotool('key', 'Escape');
    await waitWindowGone(dialog);
    // Had a rebuild left an accelerator behind, its second "open" came with
    // the first, before the menu event of the next key.
    await pointInto(main);
    xdotool('key', 'ctrl+2');
    await driver.waitFor('return window.__menu.length >= 2', { what: 'the next menu event' });
    assert.deepEqual(await driver.execute('return window.__menu'), ['open', 'view_reidentify']);
    // The shortcuts are the menu's: the page never sees the keys.
    assert.deepEqual(await driver.execute('return window.__keys'), []);
  });

  test('Ctrl+Z and Ctrl+C reach the page, and the copy is the page\'s', async () => {
    await driver.execute(
      `window.__menu.length = 0; window.__keys.length = 0; window.__copies = 0;
       const range = document.createRange();
       range.selectNodeContents(document.querySelector('.topbar .brand'));
       getSelection().removeAllRanges();
       getSelection().addRange(range);`,
    );
    await pointInto(main);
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
    await pointInto(main);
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
  test('the page boots in the language of the locale, LANGUAGE first as gettext reads it', async () => {
    for (const [LANG, LANGUAGE, lang, navigator] of [
      ['fr_FR.UTF-8', '', 'fr', 'fr-FR'],
      ['en_US.UTF-8', '', 'en', 'en-US'],
      ['en_US.UTF-8', 'fr', 'fr', 'fr'],
      ['fr_FR.UTF-8', 'en_GB:fr', 'en', 'en-GB'],
      ['C.UTF-8', 'fr_CA', 'fr', 'fr-CA'],
    ]) {
      const dataHome = mkdtempSync(join(home, 'lang-'));
      const driver = await startApp({ ...env, LANG, LANGUAGE, XDG_DATA_HOME: dataHome });
      try {
        const facts = await pageFacts(driver);
        assert.deepEqual(facts, {
          lang,
          theme: null,
          tab: text(lang, 'nav.anonymize'),
          chip: pluralText(lang, 'table.count', 0),
          navigator,
        }, `LANG=${LANG} LANGUAGE=${LANGUAGE}`);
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
      const held = await storageWritten(first, sessionEnv.XDG_DATA_HOME);
      assert.equal(Object.keys(held).length >= 2, true, JSON.stringify(held));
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

describe('the product binary\'s menu', {
  skip: (!PRODUCT && 'VELISK_PRODUCT is not set') || (!hasXdotool() && 'needs xdotool')
    || (!hasAtspi() && 'needs AT-SPI (python3-gi, gir1.2-atspi-2.0, dbus-daemon)'),
}, () => {
  test('Fichier > Quitter ends the program with exit code 0', async () => {
    // The bar is read through the accessibility tree, on a bus of the test's own.
    const bus = sessionBus();
    const app = spawn(PRODUCT, [], { detached: true, stdio: 'ignore', env: { ...process.env, ...env, ...bus.env } });
    let ended = null;
    once(app, 'exit').then((result) => { ended = result; });
    try {
      // The page asks for its bar once it has booted: the keys wait for it.
      const menus = await waitUntil(() => {
        try {
          const bar = readMenuBar(bus.env);
          return bar[0]?.label === 'Fichier' && bar[0].items.at(-1)?.label === 'Quitter' && bar;
        } catch {
          return false; // no bar yet
        }
      }, { what: 'the French menu bar', timeoutMs: 30000 });
      // The desktop's quit key shows beside the item.
      assert.match(menus[0].items.at(-1).keys ?? '', /;<(Primary|Control)>q$/, JSON.stringify(menus[0].items.at(-1)));
      const main = await mainWindow();
      await pointInto(main);
      // The File menu opens on its first item; Up wraps round to Quitter.
      await menuKey(app.pid, main, 'alt+f', 1);
      xdotool('key', 'Up');
      xdotool('key', 'Return');
      const [code, signal] = await waitUntil(() => ended, { what: 'the program to end', timeoutMs: 10000 });
      assert.deepEqual([code, signal], [0, null]);
    } finally {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
      bus.stop();
    }
  });

  // Ctrl+Q is File > Quit's; Ctrl+W closes the window as its close button does.
  for (const key of ['ctrl+q', 'ctrl+w']) {
    test(`${key} ends the program with exit code 0`, async () => {
      const bus = sessionBus();
      const app = spawn(PRODUCT, [], { detached: true, stdio: 'ignore', env: { ...process.env, ...env, ...bus.env } });
      let ended = null;
      once(app, 'exit').then((result) => { ended = result; });
      try {
        // The keys are the bar's: they wait until it is there.
        await waitUntil(() => {
          try {
            return readMenuBar(bus.env)[0]?.label === 'Fichier';
          } catch {
            return false; // no bar yet
          }
        }, { what: 'the French menu bar', timeoutMs: 30000 });
        const main = await mainWindow();
        await pointInto(main);
        xdotool('key', key);
        const [code, signal] = await waitUntil(() => ended, { what: `the program to end after ${key}`, timeoutMs: 10000 });
        assert.deepEqual([code, signal], [0, null]);
      } finally {
        try {
          process.kill(-app.pid, 'SIGKILL');
        } catch {
          // already gone
        }
        bus.stop();
      }
    });
  }
});
