// Step 1 in Chromium: opening, refusals, pasting, removing, dropping.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { rejectWith, closeBrowser } from '../rig.mjs';
import { docInfo, previewReply, anonymizeReply, openRig, openThroughDialog, waitFor, toastTexts } from './import_fixtures.mjs';
import { laidOutInOrder, isolatedName } from '../support/bidi_order.mjs';
import { text } from '../texts.mjs';

after(closeBrowser);

const cardNames = (page) => page.$$eval('.doc-card .doc-name strong', (nodes) => nodes.map((n) => n.textContent));

test('three files with one refused: one toast names it, the two others are added, the first active', async () => {
  const rig = await openRig({
    paths: ['/d/a.csv', '/d/b.csv', '/d/c.csv'],
    reply: () => ({
      docs: [docInfo(1, 'a.csv'), docInfo(2, 'c.csv')],
      errors: [['b.csv', { code: 'permissionDenied', detail: 'EACCES' }]],
    }),
  });
  try {
    await openThroughDialog(rig);
    await rig.page.waitForSelector('.doc-card');
    assert.deepEqual(rig.callsOf('pick_files')[0].filters.map((f) => f.extensions), [
      ['txt', 'csv', 'tsv', 'log', 'dat', 'json', 'jsonl', 'ndjson', 'prn'],
      ['*'],
    ]);
    assert.equal(rig.callsOf('pick_files')[0].multiple, true);
    assert.deepEqual(rig.callsOf('open_files')[0].paths, ['/d/a.csv', '/d/b.csv', '/d/c.csv']);
    assert.deepEqual(await cardNames(rig.page), ['a.csv', 'c.csv']);
    assert.equal(await rig.page.$eval('.doc-card.active strong', (n) => n.textContent), 'a.csv');
    const errors = await toastTexts(rig.page, 'error');
    assert.equal(errors.length, 1);
    assert.ok(errors[0].startsWith(`${isolatedName('b.csv')}\u202f: Accès refusé`), errors[0]);
    assert.doesNotMatch(errors[0], /EACCES/, 'the page message alone, no detail');
    assert.deepEqual(await toastTexts(rig.page, 'ok'), ['2 fichiers ajoutés.']);
    assert.equal(await rig.page.$eval('#continue', (b) => b.disabled), false);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a refusal with a code the page does not know shows the generic message, never a key', async () => {
  const rig = await openRig({ reply: () => ({ docs: [], errors: [['x.csv', { code: 'somethingNew', detail: 'raw' }]] }) });
  try {
    await openThroughDialog(rig);
    await rig.page.waitForSelector('#toasts .toast.error');
    const [text] = await toastTexts(rig.page, 'error');
    assert.equal(text, `${isolatedName('x.csv')}\u202f: Une erreur inattendue s'est produite`);
    assert.equal(await rig.page.$$eval('.doc-card', (n) => n.length), 0);
    assert.equal(await rig.page.$eval('#continue', (b) => b.disabled), true);
  } finally {
    await rig.close();
  }
});

test('a repaired file warns with its count; names are shown as text, never markup', async () => {
  const name = '<img src=x onerror="window.hacked=1">.csv';
  const rig = await openRig({ reply: () => ({ docs: [docInfo(1, name, { repaired: 3, normalized: true })], errors: [] }) });
  try {
    await openThroughDialog(rig);
    await rig.page.waitForSelector('#toasts .toast.warn');
    const [warning] = await toastTexts(rig.page, 'warn');
    assert.ok(warning.startsWith(isolatedName(name)), 'named');
    assert.match(warning, /3 caractères illisibles/);
    assert.equal((await toastTexts(rig.page, 'info')).length, 1, 'the recomposed accents are told');
    assert.deepEqual(await cardNames(rig.page), [name]);
    assert.equal(await rig.page.$$eval('img', (n) => n.length), 0);
    assert.equal(await rig.page.evaluate(() => window.hacked), undefined);
  } finally {
    await rig.close();
  }
});

test('a refused folder or FIFO names its cause; a name with direction controls reorders nothing', async () => {
  const folder = "erreur de lecture ou d'écriture : c'est un dossier, pas un fichier";
  const fifo = "erreur de lecture ou d'écriture : ce n'est pas un fichier ordinaire";
  const rig = await openRig({
    reply: () => ({
      docs: [docInfo(1, 'clients\u202Evsc.txt')],
      errors: [['archives\u202E2024', { code: 'io', detail: folder }], ['tube', { code: 'io', detail: fifo }]],
    }),
    clock: true,
  });
  try {
    // The toasts' layout is read while they are there: their timers stand still.
    await rig.page.clock.pauseAt(Date.now() + 60_000);
    await openThroughDialog(rig);
    await rig.page.waitForSelector('.doc-card');
    const because = (cause) => `${text('fr', 'errors.ioFailed')} ${text('fr', 'errors.detail')}\u202f: ${cause}`;
    assert.deepEqual(await toastTexts(rig.page, 'error'), [
      `${isolatedName('archives[U+202E]2024')}\u202f: ${because("c'est un dossier, pas un fichier")}`,
      `${isolatedName('tube')}\u202f: ${because("ce n'est pas un fichier ordinaire")}`,
    ]);
    // The message after the name reads as written, and so does the name: its
    // control is written out instead of turning "vsc.txt" into "txt.csv".
    assert.equal(await laidOutInOrder(rig.page, '#toasts .toast.error', "\u202f: Le fichier n'a"), true);
    assert.deepEqual(await cardNames(rig.page), ['clients[U+202E]vsc.txt']);
    assert.equal(await laidOutInOrder(rig.page, '.doc-card strong', 'clients[U+202E]vsc.txt'), true);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('document cards are reached with Tab and chosen with Enter or Space', async () => {
  const rig = await openRig({ reply: () => ({ docs: [docInfo(1, 'a.csv'), docInfo(2, 'b.csv'), docInfo(3, 'c.csv')], errors: [] }) });
  const focusedDoc = () => rig.page.evaluate(() => document.activeElement.dataset.doc ?? document.activeElement.className);
  const activeDoc = () => rig.page.$eval('.doc-card.active', (n) => n.dataset.doc);
  try {
    await openThroughDialog(rig);
    await rig.page.waitForSelector('.doc-card');
    await rig.page.focus('#paste-text-btn');
    await rig.page.keyboard.press('Tab');
    assert.equal(await focusedDoc(), '1');
    await rig.page.keyboard.press('Tab'); // its remove button
    await rig.page.keyboard.press('Tab');
    assert.equal(await focusedDoc(), '2');
    await rig.page.keyboard.press('Enter');
    assert.equal(await activeDoc(), '2');
    assert.equal(await focusedDoc(), '2', 'the focus stays on the card after the render');
    await rig.page.keyboard.press('Tab');
    await rig.page.keyboard.press('Tab');
    assert.equal(await focusedDoc(), '3');
    await rig.page.keyboard.press('Space');
    assert.equal(await activeDoc(), '3');
    assert.equal(await rig.page.$eval('.doc-card.active .doc-select', (n) => [n.tagName, n.getAttribute('aria-pressed')].join()), 'BUTTON,true');
    // Enter on a card's remove button removes it and selects nothing.
    await rig.page.focus('.doc-card[data-doc="1"] .doc-remove');
    await rig.page.keyboard.press('Enter');
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 2);
    assert.equal(await activeDoc(), '3');
    assert.equal(await rig.page.evaluate(() => window.scrollY), 0, 'Space does not scroll the page');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('paste twice, remove the first, paste again: names count those present', async () => {
  let next = 10;
  const rig = await openRig({
    handlers: { load_text: ({ name }) => docInfo(next++, name) },
  });
  const paste = async (text) => {
    await rig.page.click('#paste-text-btn');
    await rig.page.waitForSelector('.modal textarea');
    await rig.page.fill('.modal textarea', text);
    await rig.page.click('.modal-foot .btn.primary');
    await rig.page.waitForSelector('.overlay', { state: 'detached' });
  };
  try {
    await paste('a;b\n1;2\n');
    await paste('c;d\n');
    await waitFor(() => rig.callsOf('load_text').length === 2);
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 2);
    assert.deepEqual(await cardNames(rig.page), ['texte_colle.txt', 'texte_colle_2.txt']);
    assert.equal(await rig.page.$eval('.doc-card.active strong', (n) => n.textContent), 'texte_colle_2.txt');
    assert.equal(rig.callsOf('load_text')[0].text, 'a;b\n1;2\n', 'the text exactly as typed');

    await rig.page.click('.doc-card:nth-child(1) .doc-remove');
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 1);
    assert.deepEqual(rig.callsOf('close_doc'), [{ id: 10 }]);

    await paste('e\n');
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 2);
    assert.equal(rig.callsOf('load_text')[2].name, 'texte_colle_2.txt');

    // A blank text keeps the dialog open; Cancel gives nothing.
    await rig.page.click('#paste-text-btn');
    await rig.page.fill('.modal textarea', '  \n ');
    await rig.page.click('.modal-foot .btn.primary');
    assert.equal(await rig.page.$$eval('.modal', (n) => n.length), 1);
    await rig.page.click('.modal-foot .btn.ghost');
    await rig.page.waitForSelector('.overlay', { state: 'detached' });
    assert.equal(rig.callsOf('load_text').length, 3);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('removing the active document makes the first active; the last leaves Continue disabled', async () => {
  const rig = await openRig({ reply: () => ({ docs: [docInfo(1, 'a.csv'), docInfo(2, 'b.csv'), docInfo(3, 'c.csv')], errors: [] }) });
  try {
    await openThroughDialog(rig);
    await rig.page.waitForSelector('.doc-card');
    await rig.page.click('.doc-card:nth-child(3)');
    assert.equal(await rig.page.$eval('.doc-card.active strong', (n) => n.textContent), 'c.csv');
    await rig.page.click('.doc-card.active .doc-remove');
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 2);
    assert.equal(await rig.page.$eval('.doc-card.active strong', (n) => n.textContent), 'a.csv');
    for (let i = 0; i < 2; i += 1) {
      await rig.page.click('.doc-card:nth-child(1) .doc-remove');
    }
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 0);
    assert.equal(await rig.page.$eval('#continue', (b) => b.disabled), true);
    assert.equal(await rig.page.$eval('#step-2', (b) => b.disabled), true);
    assert.equal(await rig.page.$eval('#step-3', (b) => b.disabled), true);
  } finally {
    await rig.close();
  }
});

test('no control inside another: the zone and the cards hold their buttons side by side, and still answer a click', async () => {
  let opened = 0;
  const rig = await openRig({
    reply: () => ({ docs: opened++ === 0 ? [docInfo(1, 'a.csv'), docInfo(2, 'b.csv')] : [], errors: [] }),
  });
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.waitForSelector('.doc-card');
    const nested = await page.evaluate(() => {
      const CONTROL = 'button, a[href], input, select, textarea, [role="button"], [role="link"], [tabindex]:not([tabindex="-1"])';
      return [...document.querySelectorAll(CONTROL)]
        .filter((e) => e.parentElement.closest(CONTROL))
        .map((e) => `${e.id || e.className} in ${e.parentElement.closest(CONTROL).id}`);
    });
    assert.deepEqual(nested, []);
    // The remove buttons are Tab stops of their own, named for a screen reader.
    assert.deepEqual(
      await page.$$eval('.doc-card', (cards) => cards.map((c) => [...c.querySelectorAll('button')].map((b) => b.className + ':' + b.title))),
      [1, 2].map(() => [`doc-select:${text('fr', 'import.selectDoc')}`, `icon-btn doc-remove:${text('fr', 'import.remove')}`]),
    );
    // A click on the zone outside its buttons opens the file dialog; one on a card's details chooses it.
    const picks = rig.callsOf('pick_files').length;
    await page.click('#dropzone .dropzone-title');
    await waitFor(() => rig.callsOf('pick_files').length === picks + 1, 'the dialog from the zone');
    await page.click('.doc-card[data-doc="2"] .doc-details');
    await page.waitForFunction(() => document.querySelector('.doc-card.active')?.dataset.doc === '2');
    await page.click('.doc-card[data-doc="2"] .doc-remove');
    await page.waitForFunction(() => document.querySelectorAll('.doc-card').length === 1);
    assert.equal(await page.$eval('.doc-card.active', (n) => n.dataset.doc), '1');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a drop in step 2 keeps step 2 without a preview; in step 3 it goes back to step 1', async () => {
  let next = 1;
  const rig = await openRig({
    reply: ({ paths }) => ({ docs: paths.map((p) => docInfo(next++, p.split('/').pop())), errors: [] }),
    handlers: {
      preview: () => previewReply(),
      anonymize: anonymizeReply,
      suggested_name: () => 'a_pseudonymise.csv',
      result_columns: () => ({ names: ['nom', 'ville'], hasHeader: true }),
    },
  });
  try {
    await openThroughDialog(rig);
    await rig.page.click('#continue');
    await rig.page.waitForSelector('.preview-table');

    await rig.event('drag-drop', { paths: ['/d/b.csv'] });
    await rig.page.waitForFunction(() => document.querySelectorAll('.doc-chip').length === 2);
    assert.equal(await rig.page.$$eval('.columns-step', (n) => n.length), 1, 'still step 2');
    assert.equal(await rig.page.$$eval('.preview-table', (n) => n.length), 0, 'the preview waits to be asked for');
    assert.equal(await rig.page.$eval('.doc-chip.on', (n) => n.textContent), 'b.csv');
    await rig.page.click('#reload-preview');
    await rig.page.waitForSelector('.preview-table');

    // A column to replace, then a run: step 3.
    await rig.page.selectOption('#col-0-mode', 'clear');
    await rig.page.click('#run');
    await waitFor(() => rig.callsOf('anonymize').length === 1, 'the run');
    await rig.page.waitForFunction(() => !document.querySelector('.columns-step'));
    await rig.event('drag-drop', { paths: [] });
    await rig.event('drag-drop', { paths: ['/d/c.csv'] });
    await rig.page.waitForSelector('.import-step');
    assert.deepEqual(await cardNames(rig.page), ['a.csv', 'b.csv', 'c.csv']);
    assert.equal(rig.callsOf('open_files').length, 3, 'an empty drop asks nothing');
  } finally {
    await rig.close();
  }
});
