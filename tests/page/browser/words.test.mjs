// The words view against a test bridge: numbering of new rows, typing,
// removing, and what travels with the settings.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, waitFor } from '../rig.mjs';
import { openViews } from '../support/others_rig.mjs';

after(closeBrowser);

const words = (rig) => rig.state(() => JSON.parse(JSON.stringify(window.__page.state.config.words)));
const replacements = (rig) => rig.page.$$eval('.replacement-input', (els) => els.map((e) => e.value));

test('three new words are MOT_1 to MOT_3; removing the first and adding one gives MOT_4, held by no other row', async () => {
  const rig = await openViews();
  try {
    const { page } = rig;
    await rig.show('words');
    await page.waitForSelector('#word-add');
    assert.equal(await page.locator('.word-row').count(), 0);
    assert.equal(await page.locator('#view-words .empty').count(), 1);
    for (let i = 0; i < 3; i += 1) await page.click('#word-add');
    assert.deepEqual(await replacements(rig), ['MOT_1', 'MOT_2', 'MOT_3']);
    // the new row's word field takes the focus
    await page.waitForFunction(() => document.activeElement?.id === 'word-2');

    await page.fill('#word-0', 'Dupont');
    await page.fill('#word-1', 'Martin');
    await page.click('.word-row:nth-child(1) .icon-btn');
    assert.deepEqual(await page.$$eval('.word-input', (els) => els.map((e) => e.value)), ['Martin', '']);
    await page.click('#word-add');
    assert.deepEqual(await replacements(rig), ['MOT_2', 'MOT_3', 'MOT_4']);
    assert.deepEqual(await words(rig), [
      { word: 'Martin', replacement: 'MOT_2' },
      { word: '', replacement: 'MOT_3' },
      { word: '', replacement: 'MOT_4' },
    ]);
    assert.equal(await page.isVisible('#words-duplicates'), false);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

// A replacement typed by hand that another word holds is told before the
// run, as it is typed, and the note goes once it is mended.
test('a replacement another word holds is shown as a duplicate as it is typed', async () => {
  const rig = await openViews();
  try {
    const { page } = rig;
    await rig.show('words');
    for (let i = 0; i < 3; i += 1) await page.click('#word-add');
    await page.fill('#word-0', 'Paris');
    await page.fill('#word-1', 'Nice');
    await page.fill('#word-2', 'Lyon');
    assert.equal(await page.isVisible('#words-duplicates'), false);
    const field = await page.$('#replacement-1');
    await page.fill('#replacement-1', 'MOT_1');
    await page.waitForSelector('#words-duplicates', { state: 'visible' });
    assert.match(await page.textContent('#words-duplicates'), /MOT_1/);
    const invalid = () => page.$$eval('.replacement-input', (els) => els.map((e) => e.getAttribute('aria-invalid') === 'true'));
    assert.deepEqual(await invalid(), [true, true, false]);
    // no redraw under the caret
    assert.equal(await field.evaluate((e) => e.isConnected), true);
    // a row whose word is blank replaces nothing: no duplicate
    await page.fill('#word-1', '');
    await page.waitForSelector('#words-duplicates', { state: 'hidden' });
    await page.fill('#word-1', 'Nice');
    await page.waitForSelector('#words-duplicates', { state: 'visible' });
    await page.fill('#replacement-1', 'VILLE');
    await page.waitForSelector('#words-duplicates', { state: 'hidden' });
    assert.deepEqual(await invalid(), [false, false, false]);
    // shown again when the view is drawn anew
    await page.fill('#replacement-2', 'VILLE');
    await rig.show('profiles');
    await rig.show('words');
    await page.waitForSelector('#words-duplicates', { state: 'visible' });
    assert.deepEqual(await invalid(), [false, true, true]);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('typing is stored without a redraw and outlives a tab switch; the case option too', async () => {
  const rig = await openViews();
  try {
    const { page } = rig;
    await rig.show('words');
    await page.click('#word-add');
    const field = await page.$('#word-0');
    await page.type('#word-0', 'Société Générale');
    await page.fill('#replacement-0', 'BANQUE');
    // the same element: no redraw happened under the user's caret
    assert.equal(await field.evaluate((e) => e.isConnected), true);
    await page.check('#words-ignore-case');
    await rig.show('profiles');
    await rig.show('words');
    assert.equal(await page.inputValue('#word-0'), 'Société Générale');
    assert.equal(await page.inputValue('#replacement-0'), 'BANQUE');
    assert.equal(await page.isChecked('#words-ignore-case'), true);
    assert.equal(await rig.state(() => window.__page.state.config.wordsIgnoreCase), true);
  } finally {
    await rig.close();
  }
});

test('a row with a blank word travels with the settings', async () => {
  const rig = await openViews({ handlers: { profiles_list: () => [], profile_save: () => null } });
  try {
    const { page } = rig;
    await rig.show('words');
    await page.click('#word-add');
    await page.click('#word-add');
    await page.fill('#word-1', 'Lyon');
    await rig.show('profiles');
    await page.fill('#profile-name', 'villes');
    await page.click('#profile-save');
    await waitFor(() => rig.callsOf('profile_save').length > 0, 'the save');
    const [{ profile }] = rig.callsOf('profile_save');
    assert.deepEqual(profile.config.words, [
      { word: '', replacement: 'MOT_1' },
      { word: 'Lyon', replacement: 'MOT_2' },
    ]);
  } finally {
    await rig.close();
  }
});

test('the back button shows the anonymize view', async () => {
  const rig = await openViews();
  try {
    await rig.show('words');
    await rig.page.click('#words-back');
    assert.equal(await rig.state(() => window.__page.state.view), 'anonymize');
  } finally {
    await rig.close();
  }
});
