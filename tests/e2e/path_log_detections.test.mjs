// Log text pasted in the paste dialog, with only the automatic detections on:
// e-mails, French phone numbers and an IBAN are replaced wherever they stand.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  pathSession, setValue, textOf, pluralText,
  pasteThroughDialog, toColumns, run, screenshot,
} from './page_steps.mjs';

const session = pathSession('log');

const LOG = [
  '2024-03-01 10:00:01 INFO login anne.martin@exemple.fr from 06 12 34 56 78',
  '2024-03-01 10:00:05 WARN refund to FR76 3000 6000 0112 3456 7890 189 asked by Bruno.Petit@Exemple.org',
  '2024-03-01 10:01:00 INFO callback +33 6 12 34 56 78 for ANNE.MARTIN@exemple.fr',
  '2024-03-01 10:02:00 INFO nothing personal here',
].join('\n') + '\n';


test('pasted log text with detections only: every e-mail, phone and IBAN replaced, the rest as it was', { skip: session.skip }, async () => {
  const { driver } = session;
  await pasteThroughDialog(driver, LOG);
  await toColumns(driver);
  for (const kind of ['email', 'phoneFr', 'iban']) {
    await setValue(driver, `#pattern-${kind}`, true);
    await driver.waitFor(`return !!document.querySelector('#pattern-${kind}-text')`, { what: `${kind} on` });
  }
  // No column has a mode: the run has the detections alone.
  assert.equal(await driver.execute("return [...document.querySelectorAll('.mode-select')].every((s) => s.value === 'keep')"), true);
  assert.equal(await textOf(driver, '.selected-count'), pluralText('fr', 'columns.selected', 0));

  await run(driver);
  await screenshot(driver, 'step3-detections');
  const output = await textOf(driver, '.result-card .result-preview');
  assert.equal(
    output,
    [
      '2024-03-01 10:00:01 INFO login EMAIL_1 from TEL_1',
      '2024-03-01 10:00:05 WARN refund to IBAN_1 asked by EMAIL_2',
      '2024-03-01 10:01:00 INFO callback TEL_1 for EMAIL_1',
      '2024-03-01 10:02:00 INFO nothing personal here',
    ].join('\n') + '\n',
  );
  assert.equal(await textOf(driver, '#table-chip'), pluralText('fr', 'table.count', 4));
  assert.ok((await textOf(driver, '.result-card .stats')).includes(pluralText('fr', 'export.stats.patterns', 6)));
});
