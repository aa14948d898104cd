// Wide records in step 2: the table is sized from the cells the core sent,
// whatever count it reports, and a change of mode touches its column only.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { docInfo, previewReply, openRig, openThroughDialog } from './import_fixtures.mjs';

after(closeBrowser);

// The core lists at most this many cells of a record.
const SENT = 1000;

async function inStep2(preview) {
  const rig = await openRig({ reply: () => ({ docs: [docInfo(1, 'large.csv')], errors: [] }), handlers: { preview } });
  await openThroughDialog(rig);
  await rig.page.click('#continue');
  await rig.page.waitForSelector('.preview-table');
  return rig;
}

const cells = (n, row) => Array.from({ length: n }, (_, i) => `r${row}c${i}`);

const shownTable = (page) =>
  page.evaluate(() => ({
    heads: document.querySelectorAll('.preview-table thead th').length,
    rows: [...document.querySelectorAll('.preview-table tbody tr')].map((tr) => tr.cells.length),
    last: document.querySelector('.preview-table tbody tr').lastElementChild.textContent,
  }));

test('a record wider than what was sent shows the cells sent, a hundred columns at a time', { timeout: 120_000 }, async () => {
  const cases = [
    { what: '5,000 fields under a header', maxCols: 5000, header: cells(SENT, 0) },
    { what: 'one line of 100 MB, no header', maxCols: 18_600_000, header: null },
  ];
  for (const { what, maxCols, header } of cases) {
    const preview = previewReply({ header, rows: [cells(SENT, 1), cells(SENT, 2)], ncols: maxCols });
    Object.assign(preview, { maxCols, hints: Array.from({ length: SENT }, () => ({ mac: false, ip: false })) });
    const rig = await inStep2(() => preview);
    const { page } = rig;
    try {
      assert.deepEqual(await shownTable(page), { heads: 101, rows: [101, 101], last: 'r1c99' }, what);
      await page.evaluate(() => (window.__firstRow = document.querySelector('.preview-table tbody tr')));

      // Scrolled to its right end, the table draws the next columns, up to the last sent.
      for (let shown = 101; shown < SENT + 1; shown += 100) {
        await page.$eval('.table-scroll', (box) => (box.scrollLeft = box.scrollWidth));
        await page.waitForFunction((n) => document.querySelectorAll('.preview-table thead th').length > n, shown);
      }
      await page.$eval('.table-scroll', (box) => (box.scrollLeft = box.scrollWidth));
      assert.deepEqual(await shownTable(page), { heads: SENT + 1, rows: [SENT + 1, SENT + 1], last: `r1c${SENT - 1}` }, what);
      assert.equal(await page.evaluate(() => document.querySelector('.preview-table tbody tr') === window.__firstRow), true);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('a mode change rebuilds its column head only; the rows stay, and the table stays in place', async () => {
  const header = cells(100, 0);
  const rows = Array.from({ length: 50 }, (_, r) => cells(100, r + 1));
  const rig = await inStep2(() => previewReply({ header, rows, ncols: 100 }));
  const { page } = rig;
  try {
    await page.evaluate(() => {
      const table = document.querySelector('.preview-table');
      window.__before = { table, rows: [...table.tBodies[0].rows], heads: [...table.tHead.rows[0].cells] };
      window.__removed = [];
      new MutationObserver((records) => {
        for (const record of records) window.__removed.push(...record.removedNodes);
      }).observe(document.getElementById('app'), { childList: true, subtree: true });
    });
    const compare = () =>
      page.evaluate(() => {
        const table = document.querySelector('.preview-table');
        const heads = [...table.tHead.rows[0].cells];
        return {
          sameTable: table === window.__before.table,
          sameRows: [...table.tBodies[0].rows].every((row, i) => row === window.__before.rows[i]),
          newHeads: heads.map((th, i) => (th === window.__before.heads[i] ? null : i)).filter((i) => i !== null),
          tableLeftThePage: window.__removed.some((node) => node.contains(table)),
          marked: [...table.tBodies[0].rows].filter((row) => row.cells[3].classList.contains('sel')).length,
        };
      });

    await page.selectOption('#col-2-mode', 'numbering');
    await page.waitForSelector('#col-2-text');
    assert.deepEqual(await compare(), { sameTable: true, sameRows: true, newHeads: [3], tableLeftThePage: false, marked: 50 });
    assert.equal(await page.textContent('.selected-count'), '1 colonne à traiter');

    // Undo gives the column back its former head and cells.
    await page.click('.preview-card .card-head');
    await page.keyboard.press('Control+z');
    await page.waitForFunction(() => document.getElementById('col-2-text') === null);
    assert.deepEqual(await compare(), { sameTable: true, sameRows: true, newHeads: [3], tableLeftThePage: false, marked: 0 });
    assert.equal(await page.$eval('#col-2-mode', (s) => s.value), 'keep');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
