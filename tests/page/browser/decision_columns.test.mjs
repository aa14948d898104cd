// The column chips of a result card follow the result's columns after each
// decision: the page against the real commands (support/harness_rig.mjs).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, waitFor } from '../rig.mjs';
import { openStep3 } from '../support/step3_rig.mjs';
import { harnessCore } from '../support/harness_rig.mjs';

after(closeBrowser);

// Bob's line has two cells more than the others (columns 4 and 5 exist only
// there); Eve's address is not one.
const TEXT = 'nom;mac;ville\nAnne;00:11:22:33:44:55;Lyon\nBob;00:11:22:33:44:66;Caen;x;y\nEve;inconnue;Nice\n';

const chips = (rig) => rig.page.$$eval('.result-card .column-chips .chip', (all) => all.map((c) => c.textContent));

test('the column chips follow the result after each decision, as its Markdown copy does', async () => {
  const core = await harnessCore();
  const rig = await openStep3({ fallback: core.fallback });
  core.attach(rig);
  try {
    const doc = await core.session.ok('load_text', { text: TEXT, name: 'clients.csv' });
    await rig.page.evaluate((d) => {
      const { state } = window.__page;
      state.docs = [d];
      state.activeId = d.id;
      state.config.split.separator = { kind: 'semicolon' };
      state.config.columns = [{ index: 1, mode: { type: 'fakeMac' } }];
    }, doc);
    await rig.start('runDocuments');
    await rig.page.waitForSelector('.result-card .decision');
    const [{ resultId }] = await rig.state('results');
    const wide = ['nom', 'mac', 'ville', await rig.t('columns.colN', { n: 4 }), await rig.t('columns.colN', { n: 5 })];
    // The columns of the Markdown table the core copies.
    const markdownColumns = async () => {
      const text = await core.session.ok('result_formatted', { resultId, format: 'markdown', choice: null });
      return text.split('\n')[0].split('|').length - 2;
    };
    const shown = async (n) => {
      await rig.page.waitForFunction((k) => document.querySelectorAll('.result-card .column-chips .chip').length === k, n);
      return chips(rig);
    };
    assert.deepEqual(await shown(5), wide);

    // Each decision asks again; the chips are those of the text it leaves.
    const decisions = [
      { pick: 'irregular lines removed', button: 0, columns: wide.slice(0, 3), calls: 1 },
      { pick: 'unrecognised cells replaced', button: 0, columns: wide.slice(0, 3), calls: 2 },
    ];
    for (const { pick, button, columns, calls } of decisions) {
      await rig.page.locator('.result-card .decision').first().locator('.btn').nth(button).click();
      await waitFor(() => rig.callsOf('result_columns').length === 1 + calls, `${pick}: the columns asked again`);
      assert.deepEqual(await shown(columns.length), columns, pick);
    }
    // Nothing pending now: the copy has the columns the chips offer.
    assert.equal(await rig.page.locator('.result-card .decision').count(), 0);
    assert.equal(await markdownColumns(), 3);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
    await core.close();
  }
});
