// The fixed-width ruler in Chromium, driven by clicks and arrow keys.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeBrowser } from '../rig.mjs';
import { text } from '../texts.mjs';
import { docInfo, previewReply, openRig, openThroughDialog, waitFor } from './import_fixtures.mjs';

after(closeBrowser);

const RAW = ['ID   NOM       VILLE', '1    Dupont    Lyon', '2\tDurand    Paris'];

test('the ruler places, moves and removes limits, and the preview follows', async () => {
  const rig = await openRig({
    reply: () => ({ docs: [docInfo(1, 'fixe.txt')], errors: [] }),
    handlers: { preview: () => previewReply({ rawLines: RAW, separator: { kind: 'fixed', positions: [] } }) },
  });
  const { page } = rig;
  // Page coordinates of character position p on the first text line.
  const at = (p) =>
    page.evaluate((p) => {
      const width = document.querySelector('.ruler-probe').getBoundingClientRect().width / 100;
      const box = document.querySelector('.ruler-text').getBoundingClientRect();
      return { x: box.left + p * width, y: box.top + 4 };
    }, p);
  const click = async (p) => {
    const { x, y } = await at(p);
    await page.mouse.click(x, y);
  };
  const limits = () => page.$$eval('.ruler-mark', (marks) => marks.map((m) => Number(m.dataset.p)));
  const lastSent = () => rig.callsOf('preview').at(-1).split.separator;
  try {
    await openThroughDialog(rig);
    await page.click('#continue');
    await page.waitForSelector('.preview-table');
    await page.selectOption('#sep', 'fixed');
    await page.waitForSelector('#ruler');
    assert.equal(await page.$eval('.ruler-scale', (n) => n.textContent), '0         10        2', 'cut to w + 1 characters');
    assert.equal(await page.$eval('.ruler-line:nth-child(3)', (n) => n.textContent), '2→Durand    Paris');

    await click(0.4);
    assert.deepEqual(await limits(), [], 'position 0 is ignored');
    await click(12.6);
    await click(5);
    assert.deepEqual(await limits(), [5, 13]);
    await page.screenshot({ path: path.join(tmpdir(), 'velisk-ruler.png') });
    await waitFor(() => JSON.stringify(lastSent()) === JSON.stringify({ kind: 'fixed', positions: [5, 13] }), 'the limits sent');
    assert.equal(await page.$eval('.ruler-mark.selected', (n) => n.dataset.p), '5');
    const mark = await page.$eval('.ruler-mark[data-p="13"]', (n) => n.title);
    assert.match(mark, /13/);

    // The arrows move the selected limit; the ruler keeps the focus.
    await page.focus('#ruler');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await limits(), [7, 13]);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'ruler');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await limits(), [6, 13]);
    await waitFor(() => JSON.stringify(lastSent().positions) === '[6,13]', 'the moved limit sent');

    // Clicking a limit removes it; Delete removes the selected one.
    await click(13);
    assert.deepEqual(await limits(), [6]);
    await click(9);
    await page.keyboard.press('Delete');
    assert.deepEqual(await limits(), [6]);
    await page.click('.ruler-card .btn.ghost');
    assert.deepEqual(await limits(), []);
    await waitFor(() => lastSent().positions.length === 0, 'the empty list sent');

    // Back to a comma and to fixed again: no limits are kept.
    await click(4);
    await page.selectOption('#sep', 'comma');
    await page.selectOption('#sep', 'fixed');
    assert.deepEqual(await limits(), []);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('from the keyboard alone: a caret, Enter to set or remove a limit, the arrows to move it, each step told', async () => {
  const rig = await openRig({
    reply: () => ({ docs: [docInfo(1, 'fixe.txt')], errors: [] }),
    handlers: { preview: () => previewReply({ rawLines: RAW, separator: { kind: 'fixed', positions: [] } }) },
  });
  const { page } = rig;
  const limits = () => page.$$eval('.ruler-mark', (marks) => marks.map((m) => Number(m.dataset.p)));
  const ruler = () =>
    page.evaluate(() => {
      const r = document.getElementById('ruler');
      return {
        focused: document.activeElement === r,
        now: Number(r.getAttribute('aria-valuenow')),
        text: r.getAttribute('aria-valuetext'),
        said: document.getElementById('announcer')?.textContent ?? '',
      };
    });
  const press = async (...keys) => {
    for (const key of keys) await page.keyboard.press(key);
  };
  try {
    await openThroughDialog(rig);
    await page.click('#continue');
    await page.waitForSelector('.preview-table');
    await page.selectOption('#sep', 'fixed');
    await page.waitForSelector('#ruler');
    assert.deepEqual(
      await page.$eval('#ruler', (r) => [r.getAttribute('role'), r.getAttribute('aria-label'), document.getElementById(r.getAttribute('aria-describedby'))?.textContent]),
      ['slider', text('fr', 'fixed.heading'), text('fr', 'fixed.keys')],
    );
    await page.focus('#ruler');
    await press('ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight');
    assert.deepEqual(await ruler(), { focused: true, now: 5, text: 'Curseur après le caractère 5', said: '' });
    await press('Enter');
    assert.deepEqual(await limits(), [5]);
    assert.deepEqual(await ruler(), { focused: true, now: 5, text: 'Curseur après le caractère 5, sur une limite', said: 'Limite posée après le caractère 5.' });
    // The new limit is the selected one: the arrows move it.
    await press('ArrowRight');
    assert.deepEqual(await limits(), [6]);
    assert.equal((await ruler()).said, 'Limite déplacée après le caractère 6.');
    await press('Escape');
    assert.equal((await ruler()).said, 'Limite lâchée après le caractère 6.');
    // Let go, the arrows move the caret again; Shift by ten, End to the last character.
    await press('Shift+ArrowRight');
    assert.deepEqual([await limits(), (await ruler()).now], [[6], 16]);
    await press('Space');
    assert.deepEqual(await limits(), [6, 16]);
    await press('Delete');
    assert.deepEqual(await limits(), [6]);
    assert.equal((await ruler()).said, 'Limite retirée.');
    await press('End');
    assert.equal((await ruler()).now, 20);
    await press('Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight');
    await press('Enter');
    assert.deepEqual(await limits(), [], 'Enter on a limit removes it');
    assert.equal((await ruler()).focused, true);
    await waitFor(() => JSON.stringify(rig.callsOf('preview').at(-1).split.separator) === JSON.stringify({ kind: 'fixed', positions: [] }), 'the limits sent');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
