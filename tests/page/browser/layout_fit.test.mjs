// What the eye meets in step 2 and step 3: the JSON fields table fits its card
// with every drop-down whole, the preview shows runs of spaces as they are,
// and a toast never covers the copy button just pressed.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, waitFor } from '../rig.mjs';
import { docInfo, previewReply, openRig, openThroughDialog } from './import_fixtures.mjs';
import { openStep3, textDoc, reply } from '../support/step3_rig.mjs';

after(closeBrowser);

const FIELDS = Array.from({ length: 30 }, (_, i) => ({
  path: `clients[0].adresse_de_facturation_principale.champ_${i}`,
  count: 1234,
  kind: 'string',
  samples: ['Dupont', 'Durand', '12 rue de la République, 69002 Lyon'],
  mac: false,
  ip: false,
}));

for (const width of [960, 1280]) {
  test(`at ${width} px the JSON fields table fits its card and grows with the page`, async () => {
    const rig = await openRig({
      viewport: { width, height: 800 },
      reply: () => ({ docs: [docInfo(1, 'data.json', { kind: 'json' })], errors: [] }),
      handlers: { json_fields: () => ({ fields: FIELDS, truncated: false }) },
    });
    const { page } = rig;
    try {
      await openThroughDialog(rig);
      await page.click('#continue');
      await page.waitForSelector('.json-table');
      // The widest mode, with its text field.
      await page.selectOption('#field-0-mode', 'numbering');
      const fit = await page.evaluate(() => {
        const card = document.querySelector('.json-card').getBoundingClientRect();
        const box = document.querySelector('.json-card .table-scroll');
        const table = document.querySelector('.json-table').getBoundingClientRect();
        const cut = [...document.querySelectorAll('.json-table select, .json-table input')]
          .filter((e) => e.getBoundingClientRect().right > Math.min(card.right, box.getBoundingClientRect().right) + 0.5)
          .map((e) => e.id);
        return {
          wider: Math.round(table.width - box.clientWidth),
          scrollsAcross: box.scrollWidth > box.clientWidth + 1,
          scrollsDown: box.scrollHeight > box.clientHeight + 1,
          cut,
        };
      });
      assert.ok(fit.wider <= 2, `table wider than its box by ${fit.wider} px`);
      assert.deepEqual({ across: fit.scrollsAcross, down: fit.scrollsDown, cut: fit.cut }, { across: false, down: false, cut: [] });
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  });
}

test('the preview keeps runs of spaces, the fixed-width case where they matter', async () => {
  const line = '000123DUPONT      MARIE   LYON';
  const rig = await openRig({
    reply: () => ({ docs: [docInfo(1, 'fixe.txt')], errors: [] }),
    handlers: { preview: () => previewReply({ header: null, rows: [[line], ['000124DURAND      PAUL    PARIS']], rawLines: [line] }) },
  });
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.click('#continue');
    await page.waitForSelector('.preview-table tbody td');
    const shown = await page.$$eval('.preview-table tbody td:not(.ln)', (cells) => cells.map((td) => td.innerText));
    assert.deepEqual(shown, [line, '000124DURAND      PAUL    PARIS']);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

// A window of 960×750 with the page zoomed to 125 %: 768×600 CSS pixels,
// where the toasts' corner reaches over the card's buttons.
test('a zoomed 960 px window: the toast of a copy leaves the copy button in sight', async () => {
  const rig = await openStep3({
    viewport: { width: 768, height: 600 },
    handlers: { result_columns: () => ({ names: ['nom', 'ville'], hasHeader: true }), copy_result_as: () => true, copy_text: () => true },
  });
  const { page } = rig;
  try {
    await rig.showResults([textDoc(1, 'clients.csv')], [reply(11, 1)]);
    await page.waitForSelector('.column-chips input');
    // The CSV format: "Copier" beside "Enregistrer le fichier", low on the screen once scrolled to.
    await page.click('.format-choices input[value="csv"]');
    const copy = page.locator('.retrieve-actions .btn:not(.primary)');
    await copy.scrollIntoViewIfNeeded();
    await page.evaluate(() => {
      // The button as low as the window lets it be, above the step's footer.
      const main = document.getElementById('main');
      const button = document.querySelector('.retrieve-actions .btn:not(.primary)');
      const foot = document.querySelector('#main .step-foot')?.getBoundingClientRect().top ?? window.innerHeight;
      main.scrollTop -= foot - 12 - button.getBoundingClientRect().bottom;
    });
    await copy.click();
    await waitFor(() => rig.callsOf('copy_result_as').length === 1, 'the copy');
    await page.waitForSelector('#toasts .toast.ok');
    const overlap = await page.evaluate(() => {
      const a = document.querySelector('.retrieve-actions .btn:not(.primary)').getBoundingClientRect();
      return [...document.querySelectorAll('#toasts .toast')].some((t) => {
        const b = t.getBoundingClientRect();
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      });
    });
    assert.equal(overlap, false, 'the toast covers the copy button');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
