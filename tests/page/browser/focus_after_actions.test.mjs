// Where the keyboard's focus is after each action done from the keyboard: on
// the control used, or when it is gone on the next sensible one; never on the
// page's body (a screen reader would start over from the top).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, waitFor } from '../rig.mjs';
import { docInfo, previewReply, anonymizeReply, openRig, openThroughDialog } from './import_fixtures.mjs';

after(closeBrowser);

// The focused element in words: its id, else its tag and label.
const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return 'body';
    if (e.id) return `#${e.id}`;
    const label = e.getAttribute('aria-label') ?? e.title ?? '';
    return `${e.tagName.toLowerCase()}${e.type ? `[${e.type}]` : ''}${e.value && e.type !== 'button' ? `=${e.value}` : ''}${label ? ` "${label}"` : ''}`;
  });

const within = (page, selector) => page.evaluate((s) => !!document.activeElement.closest(s), selector);

function flowRig(extra = {}) {
  let next = 1;
  return openRig({
    paths: ['/d/a.csv', '/d/b.csv', '/d/c.csv'],
    reply: ({ paths }) => ({ docs: paths.map((p) => docInfo(next++, p.split('/').pop())), errors: [] }),
    handlers: {
      preview: () => previewReply(),
      anonymize: anonymizeReply,
      suggested_name: () => 'a_pseudonymise.csv',
      result_columns: () => ({ names: ['nom', 'ville'], hasHeader: true }),
      ...extra,
    },
  });
}

test('step 1: removing a document focuses the next one; Continuer lands in step 2, Je lance in step 3', async () => {
  const rig = await flowRig();
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 3);

    // The middle one removed: the focus goes to the card that took its place.
    await page.focus('.doc-card:nth-child(2) .doc-remove');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 2);
    assert.notEqual(await focused(page), 'body');
    assert.ok(await within(page, '.doc-card:nth-child(2)'), `${await focused(page)} is in the next card`);
    // The last one removed: the one before it.
    await page.focus('.doc-card:nth-child(2) .doc-remove');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 1);
    assert.ok(await within(page, '.doc-card:nth-child(1)'), `${await focused(page)} is in the card left`);

    await page.focus('#continue');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.preview-table');
    assert.ok(await within(page, '.columns-step'), `${await focused(page)} is in step 2`);
    assert.match(await page.evaluate(() => document.activeElement.tagName), /^H[1-3]$/, 'on the step\'s first heading');

    await page.selectOption('#col-0-mode', 'clear');
    await page.focus('#run');
    await page.keyboard.press('Enter');
    await waitFor(() => rig.callsOf('anonymize').length === 1, 'the run');
    await page.waitForSelector('.format-choices input');
    assert.ok(await within(page, '.results-step, .step-body'), `${await focused(page)} is in step 3`);
    assert.match(await page.evaluate(() => document.activeElement.tagName), /^H[1-3]$/, 'on the step\'s first heading');
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('.columns-step')), false);

    // Space on a column chip keeps it focused; so does an arrow in the format radios.
    const chip = await page.$('.column-chips input');
    await chip.focus();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !document.querySelector('.column-chips input').checked);
    assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('.column-chips input')), true);
    await page.focus('.format-choices input:checked');
    const before = await focused(page);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((b) => {
      const e = document.activeElement;
      return e.type === 'radio' && e.checked && e.value !== b.split('=')[1];
    }, before);
    const after = await focused(page);
    assert.match(after, /^input\[radio\]=/);
    assert.notEqual(after, before);
    // Then Tab reaches the step's copy button at once.
    await page.keyboard.press('Tab');
    assert.ok(await within(page, '.retrieve-actions'), `${await focused(page)} after Tab`);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('Ctrl+2 and the other tabs from the menu land on the view shown; a removed word on the next one', async () => {
  const rig = await flowRig();
  const { page } = rig;
  try {
    await page.focus('#open-files');
    await rig.event('menu', 'view_reidentify');
    await page.waitForSelector('#view-reidentify');
    await page.waitForFunction(() => document.activeElement !== document.body);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'H1');
    assert.equal(await page.evaluate(() => document.activeElement.closest('.parked')), null);

    // From the body too (the window's focus elsewhere when the accelerator came).
    await page.evaluate(() => document.activeElement.blur());
    await rig.event('menu', 'view_words');
    await page.waitForFunction(() => document.activeElement.tagName === 'H1' && !document.activeElement.closest('.parked'));

    // Three words, the middle one removed from the keyboard.
    for (let i = 0; i < 3; i += 1) {
      await page.click('#word-add');
    }
    await page.waitForFunction(() => document.querySelectorAll('.word-row').length === 3);
    await page.focus('.word-row:nth-child(2) button');
    const removeLabel = await page.$eval('.word-row:nth-child(2) button', (b) => b.title || b.getAttribute('aria-label'));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.word-row').length === 2);
    assert.notEqual(await focused(page), 'body');
    assert.ok(await within(page, '.word-row:nth-child(2)'), `${await focused(page)} is in the next row (${removeLabel})`);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a run whose result waits for a decision lands on its heading, never on "Retirer ces lignes"', async () => {
  const rig = await flowRig({
    anonymize: (args) => {
      const answer = anonymizeReply(args);
      answer.stats = { ...answer.stats, irregularCount: 2, irregularLines: [3, 4] };
      return answer;
    },
  });
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.click('#continue');
    await page.waitForSelector('.preview-table');
    await page.selectOption('#col-0-mode', 'clear');
    await page.focus('#run');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.result-card .btn.danger');
    await page.waitForFunction(() => document.activeElement !== document.body && !document.activeElement.closest('.columns-step'));
    assert.equal(await page.evaluate(() => document.activeElement.className), 'result-name');
    // A second Enter where the first one landed presses nothing.
    await page.keyboard.press('Enter');
    assert.equal(rig.callsOf('resolve_irregular').length, 0);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
