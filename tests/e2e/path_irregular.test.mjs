// A CSV with a line of one separator too many and an unclosed quote: the
// result cannot be saved until the user decides, and once the lines are
// removed the saved file lacks them.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, click, textOf, waitFor, waitToast, text, pluralText,
  openThroughDialog, toColumns, setMode, run, saveResultThroughDialog, screenshot,
} from './page_steps.mjs';

const session = pathSession('irregular');
const source = join(session.files, 'contacts.csv');
const saved = join(session.files, 'contacts propre.csv');

const CSV = [
  'nom;ville',
  'Anne Martin;Lyon',
  'Bruno Petit;Nice;06 12 34 56 78',
  'Chloé Durand;Paris',
  'Denis Moreau;"Lille',
].join('\n') + '\n';

writeFileSync(source, CSV);

test('irregular lines block the save until they are removed; the saved file lacks them', { skip: session.skip }, async () => {
  const { driver } = session;
  await openThroughDialog(driver, source);
  await toColumns(driver);
  // The preview counts fields only: the line of one field too many.
  assert.equal(await textOf(driver, '.split-summary .alert.warn'), pluralText('fr', 'columns.irregular', 1, { lines: '3' }));
  await setMode(driver, 'col-0', 'numbering');
  await run(driver);

  const alert = await waitFor(driver, '.result-card .decision', 'the decision on the irregular lines');
  assert.ok(alert.includes(pluralText('fr', 'export.irregular', 2, { lines: '3, 5' })), alert);
  const pending = text('fr', 'errors.irregularPending');
  // Every way out is closed meanwhile, the preview masked.
  const actions = await driver.execute(
    "return [...document.querySelectorAll('.result-card .retrieve-actions button')].map((b) => [b.disabled, b.title])",
  );
  assert.ok(actions.length > 0);
  for (const [disabled, title] of actions) {
    assert.equal(disabled, true);
    assert.equal(title, pending);
  }
  assert.equal(await textOf(driver, '.result-card .retrieve .alert.warn'), pending);
  const masked = await textOf(driver, '.result-card .result-preview');
  assert.ok(!masked.includes('Bruno Petit') && !masked.includes('06 12 34 56 78') && !masked.includes('Denis Moreau'), masked);
  // The core refuses the text as well, whatever the page shows.
  const refused = await driver.executeAsync(
    `const [id, done] = arguments;
     window.__velisk.invoke('result_text', { resultId: id }).then(() => done('given'), (error) => done(error?.code ?? String(error)));`,
    [Number(await driver.execute("return document.querySelector('.result-card').dataset.result"))],
  );
  assert.equal(refused, 'irregularPending');
  await screenshot(driver, 'step3-irregular-lines');

  await click(driver, '.result-card .decision .btn.danger');
  await waitFor(driver, '.result-card .decided.ok', 'the decision taken');
  assert.equal(await textOf(driver, '.result-card .decided.ok'), pluralText('fr', 'export.irregularRemoved', 2, { lines: '3, 5' }));
  await waitToast(driver, pluralText('fr', 'export.irregularRemoved', 2));
  const preview = await textOf(driver, '.result-card .result-preview');
  // The removed lines took their numbers during the run; the kept ones keep theirs.
  assert.match(preview, /^nom;ville\nNOM_1;Lyon\nNOM_\d+;Paris\n$/);

  await saveResultThroughDialog(driver, saved);
  assert.equal(readFileSync(saved, 'utf8'), preview);
});
