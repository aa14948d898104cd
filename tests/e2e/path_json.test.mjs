// A JSON document with one field numbered: the result is copied whole, as
// JSON text, and the clipboard gives it back.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, text, pluralText, click, answerSave, openThroughDialog, toColumns, setMode, run,
  waitText, textsOf, readClipboard, screenshot,
} from './page_steps.mjs';

const session = pathSession('json');

test('a numbered JSON field, the result copied as JSON text', { skip: session.skip }, async () => {
  const { driver } = session;
  const file = join(session.files, 'clients.json');
  const doc = {
    clients: [
      { nom: 'Anne Dupré', ville: 'Lyon', note: 'appelle « Anne Dupré »' },
      { nom: 'Bruno Lefèvre', ville: 'Nice', note: null },
      { nom: 'Anne Dupré', ville: 'Brest', note: 'rappel' },
    ],
  };
  writeFileSync(file, `${JSON.stringify(doc, null, 2)}\n`);

  await openThroughDialog(driver, file);
  await toColumns(driver);

  // The field's row, found by its path.
  const position = await driver.waitFor(
    `const rows = [...document.querySelectorAll('.json-table tbody tr')];
     const i = rows.findIndex((r) => /nom$/.test(r.querySelector('.json-path').textContent));
     return i >= 0 ? String(i) : null;`,
    { what: 'the "nom" field' },
  );
  const samples = await driver.execute(
    `return document.querySelectorAll('.json-table tbody tr')[${position}].querySelector('.json-samples').textContent`,
  );
  assert.match(samples, /Anne Dupré/);
  await setMode(driver, `field-${position}`, 'numbering');
  const prefix = await driver.execute(`return document.getElementById('field-${position}-text').value`);
  assert.ok(prefix.length > 0);
  await run(driver);
  await screenshot(driver, 'step3-json');

  // A JSON result has no column choice: it is copied whole.
  await waitText(driver, '.result-card .retrieve', text('fr', 'retrieve.json'));
  await click(driver, '.result-card .retrieve-actions .btn', text('fr', 'export.copy'));
  await waitText(driver, '#toasts .toast-text', text('fr', 'export.copied'));

  const copied = readClipboard().toString('utf8');
  const value = JSON.parse(copied);
  const names = value.clients.map((c) => c.nom);
  assert.deepEqual(names, [`${prefix}1`, `${prefix}2`, `${prefix}1`]);
  assert.deepEqual(value.clients.map((c) => c.ville), ['Lyon', 'Nice', 'Brest']);
  assert.deepEqual(value.clients.map((c) => c.note), ['appelle « Anne Dupré »', null, 'rappel']);
  // Marked secret for clipboard managers, as every copy of a result.
  const targets = readClipboard('TARGETS').toString('utf8').split('\n');
  assert.ok(targets.includes('x-kde-passwordManagerHint'), targets.join(' '));
  assert.equal(readClipboard('x-kde-passwordManagerHint').toString('latin1'), 'secret');
  // The copy is the preview's text, nothing else.
  assert.equal(copied.trim(), (await textsOf(driver, '.result-preview'))[0].trim());
  await waitText(driver, '#table-chip', pluralText('fr', 'table.count', 2));

  // Saved through the dialog, the file holds the same text.
  const saved = join(session.files, 'clients_sortie.json');
  await click(driver, '.result-card .retrieve-actions .btn.primary', text('fr', 'retrieve.saveJson'));
  await answerSave(text('fr', 'export.saveTitle'), saved);
  await waitText(driver, '#toasts .toast-text', text('fr', 'export.saved', { encoding: '' }).split('(')[0]);
  assert.equal(readFileSync(saved, 'utf8'), copied);
});
