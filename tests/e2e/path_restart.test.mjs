// The language chosen in the native menu, the dark theme and the Markdown
// output format are kept across a restart of the program; the menu bar comes
// back in English.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  pathSession, startApp, stopApp, text, pluralText, xdotool, click, run, pasteThroughDialog,
  toColumns, setMode, waitText, pointIntoWindow, mainWindow, screenshot, storageWritten, waitUntil,
} from './page_steps.mjs';
import { readMenuBar } from './atspi_menu.mjs';
import { windowPid, menuKey } from './x11.mjs';

// The program is started by the test itself, twice; the menu bar is read
// through the accessibility tree, on a bus of the test's own.
const session = pathSession('restart', { start: false, bus: true });

// The English bar, as the accessibility tree names it (mnemonics removed).
const ENGLISH_BAR = [
  ['File', ['Open files…', 'Paste text…', 'Save result…', 'New project (empty table)', 'Open a mapping table…',
    'Save the mapping table…', 'Quit']],
  ['Edit', ['Undo setting change (Ctrl+Z)', 'Redo (Ctrl+Y)', 'Cut', 'Copy', 'Paste', 'Select All', 'Copy result']],
  ['Tools', ['Pseudonymize', 'Restore real values', 'Words to replace', 'Profiles', 'View mapping table']],
  ['View', ['Language', 'Theme']],
  ['Help', ['User guide', 'About Velisk', 'Check for updates now…', '   Check for updates at startup']],
];

async function assertEnglishBar() {
  // The page asks for its bar at boot and after a choice: it comes when it comes.
  const read = () => {
    try {
      return readMenuBar(session.busEnv);
    } catch {
      return []; // no bar yet
    }
  };
  const bar = await waitUntil(() => {
    const menus = read();
    return menus[0]?.label === 'File' && menus;
  }, { what: 'the English menu bar' });
  assert.deepEqual(bar.map((menu) => [menu.label, menu.items.map((item) => item.label)]), ENGLISH_BAR);
  const view = bar.find((menu) => menu.label === 'View');
  assert.deepEqual(view.items.map((item) => item.items.map((sub) => sub.label)), [
    ['   Français', '✓ English'],
    ['Follow system', 'Light', 'Dark'],
  ]);
}

// The program's window and process, for the keys and its open menus.
async function program() {
  const main = await mainWindow();
  return { main, pid: windowPid(main) };
}

// Alt+V opens View with its first item, Language, selected; GTK opens a
// selected item's submenu by itself a moment later: one menu or two, and the
// keys after it act the same on either.
const VIEW_OPEN = [1, 2];

// Walks the menus with keys, each [key, menus open once it has acted] (null
// when the key changes nothing that can be seen from outside).
async function walk({ main, pid }, steps) {
  for (const [key, open] of steps) {
    if (open === null) xdotool('key', key);
    else await menuKey(pid, main, key, open);
  }
}

const facts = (d) =>
  d.execute(
    `return {
       lang: document.documentElement.lang,
       theme: document.documentElement.getAttribute('data-theme'),
       tab: document.querySelector('#tab-anonymize span').textContent,
     };`,
  );

// A pasted text run with its first column numbered: a result card to read.
async function pastedResult(d) {
  await pasteThroughDialog(d, 'nom;ville\nAnne;Lyon\nBruno;Nice\n');
  await toColumns(d);
  await setMode(d, 'col-0', 'numbering');
  await run(d);
}

test('language, theme and output format survive a restart', { skip: session.skip }, async () => {
  let driver = await startApp(session.env);
  session.driver = driver;
  assert.deepEqual(await facts(driver), { lang: 'fr', theme: null, tab: text('fr', 'nav.anonymize') });

  // Affichage > Langue > English, by the keyboard: File, Edit, Tools, View.
  let app = await program();
  await pointIntoWindow();
  await walk(app, [['F10', 1], ['Right', null], ['Right', null], ['Right', null], ['Down', null], ['Right', 2],
    ['Down', null], ['Return', 0]]);
  await driver.waitFor("return document.documentElement.lang === 'en'", { what: 'the page in English' });
  // The bar is rebuilt in English by the page's answer to the menu.
  await assertEnglishBar();
  // View > Theme > Dark, by the English bar's mnemonic: only an English bar has "&View".
  await pointIntoWindow();
  await walk(app, [['alt+v', VIEW_OPEN], ['Down', null], ['Right', 2], ['Down', null], ['Down', null], ['Return', 0]]);
  await driver.waitFor("return document.documentElement.getAttribute('data-theme') === 'dark'", { what: 'the dark theme' });

  await pastedResult(driver);
  await click(driver, '.format-choice input[value="markdown"]');
  await waitText(driver, '.retrieve-actions .btn', text('en', 'retrieve.copy_markdown'));
  await screenshot(driver, 'dark-theme-english');
  await storageWritten(driver, session.env.XDG_DATA_HOME);
  await stopApp(driver);
  session.driver = null;

  driver = await startApp(session.env);
  session.driver = driver;
  assert.deepEqual(await facts(driver), { lang: 'en', theme: 'dark', tab: text('en', 'nav.anonymize') });
  await assertEnglishBar();
  assert.equal(await driver.execute("return document.getElementById('table-chip').textContent"), pluralText('en', 'table.count', 0));
  await pastedResult(driver);
  assert.equal(await driver.execute('return document.querySelector(\'.format-choice input[value="markdown"]\').checked'), true);
  await waitText(driver, '.retrieve-actions .btn', text('en', 'retrieve.copy_markdown'));

  // The bar was built in English at start: Tools (&Tools) > Words to replace
  // (third item) opens the words view; the French bar has no Alt+T.
  app = await program();
  await pointIntoWindow();
  await walk(app, [['alt+t', 1]]);
  await screenshot(null, 'menu-tools');
  await walk(app, [['Down', null], ['Down', null], ['Return', 0]]);
  await driver.waitFor("return !!document.getElementById('view-words')", { what: 'the words view from the English menu' });
  await pointIntoWindow();
  await walk(app, [['alt+v', VIEW_OPEN], ['Right', 2]]);
  await screenshot(null, 'menu-language');
  // Escape closes the submenu and the menus above it; a key more would go to
  // the web view, which may hand it back late, into whatever opens next.
  await walk(app, [['Escape', 0]]);
});
