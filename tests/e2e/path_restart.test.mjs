// The language chosen in the native menu, the dark theme and the Markdown
// output format are kept across a restart of the program; the menu bar comes
// back in English.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import {
  pathSession, skipReason, startApp, stopApp, text, pluralText, pause, xdotool, click, run, pasteThroughDialog,
  toColumns, setMode, waitText, pointIntoWindow, screenshot,
} from './page_steps.mjs';
import { hasAtspi, sessionBus, readMenuBar } from './atspi_menu.mjs';

// A bus of the test's own lets the menu bar be read through the accessibility tree.
const bus = !skipReason() && hasAtspi() ? sessionBus() : null;
// The program is started by the test itself, twice.
const session = pathSession('restart', { start: false, env: bus?.env });
after(() => bus?.stop());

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
  // The page asks for its bar at boot and after a choice: give it time to come.
  let bar = readMenuBar(bus.env);
  for (let i = 0; i < 20 && bar[0]?.label !== 'File'; i++) {
    await pause(250);
    bar = readMenuBar(bus.env);
  }
  assert.deepEqual(bar.map((menu) => [menu.label, menu.items.map((item) => item.label)]), ENGLISH_BAR);
  const view = bar.find((menu) => menu.label === 'View');
  assert.deepEqual(view.items.map((item) => item.items.map((sub) => sub.label)), [
    ['   Français', '✓ English'],
    ['Follow system', 'Light', 'Dark'],
  ]);
}

// Walks the menus with keys; each step leaves the menu time to open.
async function keys(...names) {
  for (const name of names) {
    xdotool('key', name);
    await pause(350);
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
  await pointIntoWindow();
  await keys('F10', 'Right', 'Right', 'Right', 'Down', 'Right', 'Down', 'Return');
  await driver.waitFor("return document.documentElement.lang === 'en'", { what: 'the page in English' });
  if (bus) {
    // The bar is rebuilt in English by the page's answer to the menu.
    await assertEnglishBar();
  }
  // View > Theme > Dark, by the English bar's mnemonic: only an English bar has "&View".
  await pause(500);
  await pointIntoWindow();
  await keys('alt+v', 'Down', 'Right', 'Down', 'Down', 'Return');
  await driver.waitFor("return document.documentElement.getAttribute('data-theme') === 'dark'", { what: 'the dark theme' });

  await pastedResult(driver);
  await click(driver, '.format-choice input[value="markdown"]');
  await waitText(driver, '.retrieve-actions .btn', text('en', 'retrieve.copy_markdown'));
  await screenshot(driver, 'dark-theme-english');
  // WebKit writes the page's storage to disk on a timer of its own.
  await pause(1500);
  await stopApp(driver);
  session.driver = null;

  driver = await startApp(session.env);
  session.driver = driver;
  assert.deepEqual(await facts(driver), { lang: 'en', theme: 'dark', tab: text('en', 'nav.anonymize') });
  if (bus) await assertEnglishBar();
  assert.equal(await driver.execute("return document.getElementById('table-chip').textContent"), pluralText('en', 'table.count', 0));
  await pastedResult(driver);
  assert.equal(await driver.execute('return document.querySelector(\'.format-choice input[value="markdown"]\').checked'), true);
  await waitText(driver, '.retrieve-actions .btn', text('en', 'retrieve.copy_markdown'));

  // The bar was built in English at start: Tools (&Tools) > Words to replace
  // (third item) opens the words view; the French bar has no Alt+T.
  await pointIntoWindow();
  await keys('alt+t');
  await screenshot(null, 'menu-tools');
  await keys('Down', 'Down', 'Return');
  await driver.waitFor("return !!document.getElementById('view-words')", { what: 'the words view from the English menu' });
  await pointIntoWindow();
  await keys('alt+v', 'Right');
  await screenshot(null, 'menu-language');
  await keys('Escape', 'Escape', 'Escape');
});
