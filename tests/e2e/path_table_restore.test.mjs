// The mapping table saved encrypted, opened again in a new project, and an
// assistant's answer restored with it, copied and saved; none of the files
// chosen in the dialogs reaches the desktop's list of recently used files.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, click, setValue, textOf, textsOf, waitFor, waitToast, clearToasts, text, pluralText,
  pasteThroughDialog, toColumns, setMode, run, answerOpen, answerSave, answerPassword, readClipboard, screenshot, closeApp,
  seedRecentList,
} from './page_steps.mjs';

const session = pathSession('table');
const tablePath = join(session.files, 'table.anomap');
const restoredPath = join(session.files, 'réponse restaurée.txt');
const PASSWORD = 'Correct horse 42';

// The desktop's list of recently used files, with another program's entry in it.
const OTHER_FILE = 'file:///home/someone/rapport.odt';
const recentList = seedRecentList(session.env.XDG_DATA_HOME, [[OTHER_FILE, 'application/vnd.oasis.opendocument.text']]);
const listedFiles = () => [...readFileSync(recentList, 'utf8').matchAll(/<bookmark href="([^"]*)"/g)].map((m) => m[1]);

const CSV = 'nom;mac\nAnne Martin;00:1A:2B:3C:4D:5E\nBruno Pétrel;00:1A:2B:3C:4D:5F\n';

const chip = (driver) => textOf(driver, '#table-chip');

let fakeMac;

test('the table saved encrypted, a new project, the table opened again with a wrong then the right password', { skip: session.skip }, async () => {
  const { driver } = session;
  await pasteThroughDialog(driver, CSV);
  await toColumns(driver);
  await setMode(driver, 'col-0', 'numbering');
  await setMode(driver, 'col-1', 'fakeMac');
  await run(driver);
  const rows = (await textOf(driver, '.result-card .result-preview')).trim().split('\n').map((l) => l.split(';'));
  assert.equal(rows[1][0], 'NOM_1');
  assert.equal(rows[2][0], 'NOM_2');
  fakeMac = rows[2][1];
  assert.match(fakeMac, /^[0-9A-F]{2}(:[0-9A-F]{2}){5}$/);
  const entries = pluralText('fr', 'table.count', 4);
  assert.equal(await chip(driver), entries);

  // Saved encrypted: the password twice, then the save dialog.
  await click(driver, '.table-card button.primary');
  await waitFor(driver, '.password-input', 'the password dialog');
  await screenshot(driver, 'table-password');
  await answerPassword(driver, PASSWORD);
  await answerSave(text('fr', 'table.saveTitle'), tablePath);
  await waitToast(driver, text('fr', 'table.savedEncrypted'));
  const saved = readFileSync(tablePath);
  for (const clear of ['Anne Martin', 'NOM_1', '00:1A:2B:3C:4D:5E']) assert.ok(!saved.includes(clear), `${clear} in the clear`);

  // A new project empties the table, once confirmed.
  await click(driver, '.table-card button', text('fr', 'table.new'));
  await waitFor(driver, '.modal .btn.danger');
  await click(driver, '.modal .btn.danger');
  await waitToast(driver, text('fr', 'table.newDone'));
  assert.equal(await chip(driver), pluralText('fr', 'table.count', 0));

  // Opened from the restore view: a wrong password is refused in the prompt,
  // which asks again for the same file and loads nothing; the right one then
  // loads every entry.
  await click(driver, '#tab-reidentify');
  await waitFor(driver, '#reid-open-table');
  await click(driver, '#reid-open-table');
  await answerOpen(text('fr', 'table.openTitle'), tablePath);
  await answerPassword(driver, 'wrong password');
  await driver.waitFor(
    `const line = document.querySelector('.modal .password-error');
     return line && line.textContent === ${JSON.stringify(text('fr', 'errors.wrongPassword'))} &&
       document.querySelector('.password-input').value === '';`,
    { what: 'the prompt asking again' },
  );
  assert.equal(await chip(driver), pluralText('fr', 'table.count', 0));
  await answerPassword(driver, PASSWORD);
  await waitToast(driver, pluralText('fr', 'table.loaded', 4));
  await driver.waitFor(`return document.querySelector('.reid-status')?.textContent.includes(${JSON.stringify(entries)})`);
});

test('an answer restored with the reopened table, its reports shown, copied marked secret, saved as UTF-8 without a BOM', { skip: session.skip }, async () => {
  const { driver } = session;
  assert.ok(fakeMac, 'the table of the test before');

  // The assistant's answer: a numbered token, the fake MAC in lower case with
  // dashes, a token not in the table and a near spelling of one.
  const dashed = fakeMac.toLowerCase().replaceAll(':', '-');
  const answer = `Contactez NOM_2 (poste ${dashed}) à 9 h.\nNOM_7 n'existe pas, NOM-1 est proche.\n`;
  await setValue(driver, '#reid-input', answer);
  await click(driver, '#reid-run');
  await waitFor(driver, '#reid-replaced');
  const output = await driver.execute("return document.querySelector('#reid-output').value");
  assert.equal(output, "Contactez Bruno Pétrel (poste 00:1A:2B:3C:4D:5F) à 9 h.\nNOM_7 n'existe pas, NOM-1 est proche.\n");
  assert.equal(await textOf(driver, '#reid-replaced'), pluralText('fr', 'reid.replaced', 2));
  assert.deepEqual(await textsOf(driver, '#reid-unknown .chip'), ['NOM_7']);
  assert.ok((await textOf(driver, '#reid-unknown')).startsWith(pluralText('fr', 'reid.unknown', 1)));
  assert.ok((await textOf(driver, '#reid-near')).startsWith(pluralText('fr', 'reid.near', 1)));
  assert.deepEqual(await textsOf(driver, '#reid-near .chip'), ['NOM-1 ≈ NOM_1']);
  // The reports are the picture, not the toasts of the table's opening.
  await clearToasts(driver);
  await screenshot(driver, 'restore-reports');

  // The core copies and saves the text it holds: the same as the one shown.
  await click(driver, '#reid-copy');
  await waitToast(driver, text('fr', 'reid.copied'));
  assert.deepEqual(readClipboard(), Buffer.from(output, 'utf8'));
  assert.equal(readClipboard('x-kde-passwordManagerHint').toString('latin1'), 'secret');

  await click(driver, '#reid-save');
  await answerSave(text('fr', 'reid.saveTitle'), restoredPath);
  await waitToast(driver, text('fr', 'reid.saved'));
  assert.deepEqual(readFileSync(restoredPath), Buffer.from(output, 'utf8'), 'UTF-8 without a BOM');
});

test('the files chosen in the dialogs stay out of the desktop\'s recent files, whose other entries stay', { skip: session.skip }, async () => {
  assert.deepEqual(listedFiles(), [OTHER_FILE]);
  // A GTK program writes the list as it ends: it is read again once the program is gone.
  await closeApp(session.driver);
  session.driver = null;
  assert.deepEqual(listedFiles(), [OTHER_FILE]);
});
