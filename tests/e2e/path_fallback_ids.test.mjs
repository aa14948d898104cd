// A fake-MAC column that holds host names, not MAC addresses: the run leaves
// them in clear and blocks the result until the user decides; replacing them
// gives fallback identifiers that the table keeps.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, text, pluralText, click, answerSave, openThroughDialog, toColumns, setMode, run,
  waitText, textsOf, screenshot, clearToasts,
} from './page_steps.mjs';

const session = pathSession('fallback');

test('host names in a fake-MAC column are held back, then replaced by fallback identifiers', { skip: session.skip }, async () => {
  const { driver } = session;
  const file = join(session.files, 'postes.csv');
  writeFileSync(file, 'poste;mac;ville\nA1;00:1A:2B:3C:4D:5E;Lyon\nA2;srv-compta;Nice\nA3;imprimante-rdc;Brest\n');

  await openThroughDialog(driver, file);
  await toColumns(driver);
  await setMode(driver, 'col-1', 'fakeMac');
  await run(driver);

  // Two cells without an address: a red decision, the way out closed.
  const alert = pluralText('fr', 'export.unrecognizedAlert', 2, { lines: '3, 4' });
  await waitText(driver, '.result-card .decision', alert);
  const preview = (await textsOf(driver, '.result-preview'))[0];
  // While the decision waits, the preview hides the cells left in clear.
  assert.doesNotMatch(preview, /srv-compta|imprimante-rdc|00:1A:2B:3C:4D:5E/);
  await waitText(driver, '.result-card .help', text('fr', 'export.masked'));
  const blocked = await driver.execute(
    "return [...document.querySelectorAll('.retrieve-actions .btn')].map((b) => b.disabled)",
  );
  assert.ok(blocked.length > 0 && blocked.every(Boolean), 'save and copy are closed while the decision waits');
  await screenshot(driver, 'step3-unrecognized-decision');

  await click(driver, '.decision .btn', text('fr', 'export.unrecognizedReplace'));
  await waitText(driver, '.result-card .decided', pluralText('fr', 'export.unrecognizedReplaced', 2, { lines: '3, 4' }));
  await waitText(driver, '#toasts .toast-text', pluralText('fr', 'export.unrecognizedReplaced', 2));
  const replaced = (await textsOf(driver, '.result-preview'))[0];
  const rows = replaced.trim().split('\n').map((line) => line.split(';'));
  assert.deepEqual(rows.map((r) => [r[0], r[2]]), [['poste', 'ville'], ['A1', 'Lyon'], ['A2', 'Nice'], ['A3', 'Brest']]);
  assert.match(rows[1][1], /^([0-9A-F]{2}:){5}[0-9A-F]{2}$/i);
  assert.notEqual(rows[1][1], '00:1A:2B:3C:4D:5E');
  assert.deepEqual([rows[2][1], rows[3][1]], ['MAC_1', 'MAC_2']);
  assert.doesNotMatch(replaced, /srv-compta|imprimante-rdc/);
  await screenshot(driver, 'step3-fallback-ids');

  // The way out opens, and the table holds the fake MAC and both identifiers.
  await driver.waitFor("return [...document.querySelectorAll('.retrieve-actions .btn')].every((b) => !b.disabled)");
  await waitText(driver, '#table-chip', pluralText('fr', 'table.count', 3));

  // Saved through the dialog: the file on disk is the replaced preview.
  const saved = join(session.files, 'postes_sortie.csv');
  await click(driver, '.retrieve-actions .btn.primary', text('fr', 'retrieve.save'));
  await answerSave(text('fr', 'export.saveTitle'), saved);
  await waitText(driver, '#toasts .toast-text', text('fr', 'export.saved', { encoding: '' }).split('(')[0]);
  assert.equal(readFileSync(saved, 'utf8'), replaced);
});

test('host names kept at the user\'s word are saved in clear, with a warning', { skip: session.skip }, async () => {
  const { driver } = session;
  const file = join(session.files, 'hotes.csv');
  writeFileSync(file, 'poste;mac\nB1;routeur-etage2\nB2;01-23-45-67-89-AB\n');

  await click(driver, '.step-foot .btn', text('fr', 'export.otherFiles'));
  await openThroughDialog(driver, file);
  await toColumns(driver);
  // The column's mode stays from the first file's run.
  assert.equal(await driver.execute("return document.getElementById('col-1-mode').value"), 'fakeMac');
  await run(driver, 2);

  const card = await driver.waitFor(
    `const card = [...document.querySelectorAll('.result-card')].find((c) => c.querySelector('.result-name').textContent === 'hotes.csv');
     return card ? card.dataset.result : null;`,
    { what: 'the card of hotes.csv' },
  );
  const inCard = (selector) => `.result-card[data-result="${card}"] ${selector}`;
  await waitText(driver, inCard('.decision'), pluralText('fr', 'export.unrecognizedAlert', 1, { lines: '2' }));
  await click(driver, inCard('.decision .btn'), text('fr', 'export.unrecognizedKeep'));
  await waitText(driver, inCard('.decided'), pluralText('fr', 'export.unrecognizedKept', 1, { lines: '2' }));
  await driver.waitFor(
    `return [...document.querySelectorAll('#toasts .toast.warn .toast-text')]
       .some((t) => t.textContent === ${JSON.stringify(pluralText('fr', 'export.unrecognizedKept', 1))});`,
    { what: 'the warning toast' },
  );
  const kept = (await textsOf(driver, inCard('.result-preview')))[0];
  const rows = kept.trim().split('\n').map((line) => line.split(';'));
  assert.deepEqual(rows.slice(0, 2), [['poste', 'mac'], ['B1', 'routeur-etage2']]);
  assert.match(rows[2][1], /^([0-9A-F]{2}-){5}[0-9A-F]{2}$/i);
  assert.notEqual(rows[2][1].toUpperCase(), '01-23-45-67-89-AB');

  const saved = join(session.files, 'hotes_sortie.csv');
  // The first test's "saved" toast may still be up: only a new one tells that
  // this file is written.
  await clearToasts(driver);
  await click(driver, inCard('.retrieve-actions .btn.primary'), text('fr', 'retrieve.save'));
  await answerSave(text('fr', 'export.saveTitle'), saved);
  await waitText(driver, '#toasts .toast-text', text('fr', 'export.saved', { encoding: '' }).split('(')[0]);
  assert.equal(readFileSync(saved, 'utf8'), kept);
});
