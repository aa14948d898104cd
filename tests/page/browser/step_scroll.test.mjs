// Where the user is: a new step or view opens at its top; a render of the same
// step leaves the main area where the user scrolled it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { docInfo, previewReply, anonymizeReply, openRig, openThroughDialog } from './import_fixtures.mjs';

after(closeBrowser);

const DOCS = Array.from({ length: 30 }, (_, i) => docInfo(i + 1, `fichier-${i + 1}.csv`));
const rows = Array.from({ length: 40 }, (_, i) => [String(i), `Nom ${i}`, 'Lyon']);

const mainTop = (page) => page.$eval('#main', (main) => main.scrollTop);

// Scrolls the main area to its end and gives the offset reached.
const scrollDown = (page) =>
  page.$eval('#main', (main) => {
    main.scrollTop = main.scrollHeight;
    return main.scrollTop;
  });

test('a step or a view opens at its top; a render of the same step keeps the scroll', async () => {
  const rig = await openRig({
    viewport: { width: 1280, height: 700 },
    paths: DOCS.map((d) => `/d/${d.name}`),
    reply: () => ({ docs: DOCS, errors: [] }),
    handlers: {
      preview: () => previewReply({ header: ['id', 'nom', 'ville'], rows, ncols: 3 }),
      anonymize: anonymizeReply,
      result_columns: () => null,
    },
  });
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.waitForSelector('.doc-card');
    assert.ok((await scrollDown(page)) > 300, 'the list of documents scrolls');

    await page.click('#continue');
    await page.waitForSelector('.preview-table');
    assert.equal(await mainTop(page), 0, 'step 2 opens at its top');

    // The same step rendered again (a mode chosen) stays where it was.
    const down = await scrollDown(page);
    assert.ok(down > 300, 'step 2 scrolls');
    await page.selectOption('#col-1-mode', 'numbering');
    await page.waitForSelector('#col-1-text');
    assert.equal(await mainTop(page), down);

    await page.click('#tab-words');
    await page.waitForSelector('#view-words');
    assert.equal(await mainTop(page), 0, 'another view opens at its top');
    await page.click('#tab-anonymize');
    await page.waitForSelector('.preview-table');
    assert.equal(await mainTop(page), 0, 'and so does the way back');

    await scrollDown(page);
    await page.click('#run');
    await page.waitForSelector('.result-card');
    assert.equal(await mainTop(page), 0, 'step 3 opens at its top');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
