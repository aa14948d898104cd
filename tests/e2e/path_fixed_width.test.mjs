// A space-aligned report split with the ruler: limits placed by clicks, a
// narrow column numbered with tokens longer than it, and the overflow warning.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  pathSession, setValue, textOf, textsOf, waitFor, text, pluralText,
  pasteThroughDialog, toColumns, setMode, run, screenshot,
} from './page_steps.mjs';

const session = pathSession('fixed');

// The code column is five characters wide: CODE_1 does not fit it. (The last
// column has no width of its own, so the narrow one sits in the middle.)
const REPORT = [
  'Nom           Code Ville',
  'Anne Martin   A1   Lyon',
  'Bruno Petit   B2   Nice',
  'Chloé Durand  C3   Paris',
].join('\n') + '\n';

const headNames = "return [...document.querySelectorAll('.preview-table thead .col-name')].map((e) => e.textContent).join('|')";

// A real pointer click on the ruler between characters p and p + 1 of the
// lines, from the ruler's own measure of a character.
async function clickRuler(driver, p) {
  const { x, y } = await driver.execute(
    `const text = document.querySelector('.ruler-text').getBoundingClientRect();
     const probe = document.querySelector('.ruler-probe').getBoundingClientRect();
     return { x: Math.round(text.left + (probe.width / 100) * arguments[0]), y: Math.round(text.top + 8) };`,
    [p],
  );
  await driver.cmd('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await driver.cmd('DELETE', '/actions');
}


test('a fixed-width report split by ruler clicks; a numbered column narrower than its tokens warns of the overflow', { skip: session.skip }, async () => {
  const { driver } = session;
  await pasteThroughDialog(driver, REPORT);
  await toColumns(driver);
  await setValue(driver, '#sep', 'fixed');
  await waitFor(driver, '#ruler', 'the ruler');
  assert.equal(text('fr', 'sep.fixed'), await driver.execute("return document.querySelector('#sep').selectedOptions[0].textContent"));
  assert.equal(await textOf(driver, '.ruler-card .card-head .muted'), pluralText('fr', 'fixed.count', 0));

  // Each click waits for the preview it brings: the reply redraws the ruler,
  // and a press and release on two different drawings make no click.
  const steps = [[14, [14], 'Nom|Code Ville'], [19, [14, 19], 'Nom|Code|Ville'], [19, [14], 'Nom|Code Ville'], [19, [14, 19], 'Nom|Code|Ville']];
  for (const [p, limits, heads] of steps) {
    await clickRuler(driver, p);
    await driver.waitFor(
      `return [...document.querySelectorAll('.ruler-mark')].map((m) => m.dataset.p).join() === '${limits.join()}' && (${headNames.slice(7)}) === '${heads}'`,
      { what: `limits ${limits} and columns ${heads}` },
    );
  }
  assert.equal(await textOf(driver, '.ruler-card .card-head .muted'), pluralText('fr', 'fixed.count', 2));
  assert.deepEqual(await textsOf(driver, '.preview-table tbody tr:first-child td:not(.ln)'), ['Anne Martin', 'A1', 'Lyon']);

  await setMode(driver, 'col-1', 'numbering');
  await setValue(driver, '#col-1-text', 'CODE_');
  await screenshot(driver, 'step2-fixed-width-ruler');
  await run(driver);
  const warning = await waitFor(driver, '.result-card .alert.warn', 'the overflow warning');
  await screenshot(driver, 'step3-overflow-warning');
  assert.equal(warning, pluralText('fr', 'export.overflow', 3, { lines: '2, 3, 4' }));
  const output = await textOf(driver, '.result-card .result-preview');
  const lines = output.trimEnd().split('\n');
  assert.equal(lines[0], 'Nom           Code Ville');
  for (const [i, town] of ['Lyon', 'Nice', 'Paris'].entries()) {
    assert.ok(lines[i + 1].includes(`CODE_${i + 1}`) && lines[i + 1].endsWith(town), lines[i + 1]);
    assert.ok(lines[i + 1].length > REPORT.split('\n')[i + 1].length, 'the line is shifted');
  }
  assert.ok(!/[ABC][123]/.test(output));
});
