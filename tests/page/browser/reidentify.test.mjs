// The restore view against a test bridge: refusals before any call, the
// report lists, copying and saving the restored text, importing an answer.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith } from '../rig.mjs';
import { openViews } from '../support/others_rig.mjs';
import { laidOutInOrder } from '../support/bidi_order.mjs';
import { setLanguage, translate, plural } from '../../../ui/src/i18n/index.js';

after(closeBrowser);
setLanguage('fr');

const reply = (over = {}) => ({ restoredId: 7, text: '', replaced: 0, unknown: [], near: [], ambiguous: [], ...over });

async function restoreView(options) {
  const rig = await openViews(options);
  await rig.show('reidentify');
  await rig.page.waitForSelector('#reid-run');
  return rig;
}

test('a blank answer or an empty table is refused with a warning before any call', async () => {
  const cases = [
    { table: 5, answer: ' \n\t\u00a0', message: 'reid.emptyInput' },
    { table: 0, answer: 'NOM_1 habite ici', message: 'reid.noTable' },
  ];
  for (const { table, answer, message } of cases) {
    const rig = await restoreView({ table, handlers: { reidentify_text: () => reply() } });
    try {
      await rig.page.fill('#reid-input', answer);
      await rig.page.click('#reid-run');
      // The refusal is its warning; a toast leaves on its own timer, so the
      // ones shown are read, not the ones still there.
      const toasts = await rig.waitShown('warn');
      assert.deepEqual(rig.callsOf('reidentify_text'), [], message);
      {
        assert.equal(toasts.length, 1);
        assert.match(toasts[0].kind, /\bwarn\b/);
        assert.ok(toasts[0].text.includes(translate(message)));
      }
      assert.equal(await rig.page.isDisabled('#reid-copy'), true);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

// A replacement held back because the table gives it to two values says
// so, in both languages, apart from those held back as too short.
test('a replacement standing for two values is reported as such, not as too short', async () => {
  const texts = {
    fr: ['tient lieu de plusieurs valeurs', 'trop court'],
    en: ['stands for several values', 'too short'],
  };
  for (const lang of ['fr', 'en']) {
    const rig = await restoreView({
      table: 3,
      storage: { lang },
      handlers: {
        reidentify_text: ({ text }) =>
          reply({
            text,
            ambiguous: [
              { replacement: 'ABC', original: 'Xavier' },
              { replacement: 'MOT_2', original: 'Nice' },
              { replacement: 'MOT_2', original: 'Paris' },
            ],
          }),
      },
    });
    try {
      const { page } = rig;
      await page.fill('#reid-input', 'Meeting in MOT_2, ABC.');
      await page.click('#reid-run');
      await page.waitForSelector('#reid-shared');
      const [shared, short] = texts[lang];
      const sharedText = await page.textContent('#reid-shared');
      assert.ok(sharedText.includes(shared), `${lang}: ${sharedText}`);
      assert.ok(!sharedText.includes(short), `${lang}: ${sharedText}`);
      assert.deepEqual(await page.locator('#reid-shared .chip').allTextContents(), ['MOT_2 → Nice · Paris']);
      assert.ok((await page.textContent('#reid-ambiguous')).includes(short), lang);
      assert.deepEqual(await page.locator('#reid-ambiguous .chip').allTextContents(), ['ABC → Xavier']);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('the restore sends the answer as typed and reports what it could not restore, 50 chips at most', async () => {
  const unknown = Array.from({ length: 60 }, (_, i) => `NOM_${String(i + 1).padStart(2, '0')}`);
  const answer = '  <img src=x onerror="window.__hit=1">NOM_1 écrit à MAIL_1\n';
  const rig = await restoreView({
    table: 3,
    handlers: {
      reidentify_text: ({ text }) =>
        reply({
          text: text.replace('NOM_1', '<b>Jeanne</b>'),
          replaced: 1,
          unknown,
          near: [{ found: 'NOM 2', expected: 'NOM_2' }],
          ambiguous: [{ replacement: 'A', original: 'Anne' }],
        }),
    },
  });
  try {
    const { page } = rig;
    assert.equal(await page.isDisabled('#reid-copy'), true);
    assert.equal(await page.isDisabled('#reid-save'), true);
    await page.fill('#reid-input', answer);
    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    assert.deepEqual(rig.callsOf('reidentify_text'), [{ text: answer }]);

    // Both texts stay plain text: nothing of them becomes markup.
    assert.equal(await page.$eval('#reid-output', (e) => e.value), answer.replace('NOM_1', '<b>Jeanne</b>'));
    assert.equal(await page.locator('#app img, #app b').count(), 0);
    assert.equal(await page.evaluate(() => window.__hit), undefined);

    assert.equal((await page.textContent('#reid-replaced')).trim(), plural('reid.replaced', 1));
    const box = page.locator('#reid-unknown');
    assert.ok((await box.textContent()).includes(plural('reid.unknown', 60)));
    if (translate('reid.unknown.other') !== 'reid.unknown.other') assert.ok((await box.textContent()).includes('60'));
    assert.equal(await box.locator('.chip').count(), 50);
    assert.deepEqual(await box.locator('.chip').allTextContents(), unknown.slice(0, 50));
    assert.deepEqual(await page.locator('#reid-near .chip').allTextContents(), ['NOM 2 ≈ NOM_2']);
    assert.deepEqual(await page.locator('#reid-ambiguous .chip').allTextContents(), ['A → Anne']);
    assert.equal(await page.isDisabled('#reid-copy'), false);
    assert.equal(await page.isDisabled('#reid-save'), false);

    // The result survives switching tabs, and typing does not clear it.
    await rig.show('words');
    await rig.show('reidentify');
    await page.fill('#reid-input', 'autre');
    assert.equal(await page.locator('#reid-replaced').count(), 1);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a restore with no replacement says so in the plural form, without report boxes', async () => {
  const rig = await restoreView({ table: 1, handlers: { reidentify_text: ({ text }) => reply({ text }) } });
  try {
    await rig.page.fill('#reid-input', 'rien à remettre');
    await rig.page.click('#reid-run');
    await rig.page.waitForSelector('#reid-replaced');
    assert.equal((await rig.page.textContent('#reid-replaced')).trim(), plural('reid.replaced', 0));
    assert.equal(plural('reid.replaced', 0), translate('reid.replaced.other', { n: '0' }));
    assert.equal(await rig.page.locator('.reid-report').count(), 0);
  } finally {
    await rig.close();
  }
});

test('a failed restore leaves the last result in place', async () => {
  const rig = await restoreView({ table: 1, handlers: { reidentify_text: ({ text }) => reply({ text: `${text}!`, replaced: 2 }) } });
  try {
    await rig.page.fill('#reid-input', 'un');
    await rig.page.click('#reid-run');
    await rig.page.waitForSelector('#reid-replaced');
    rig.handlers.reidentify_text = () => {
      throw rejectWith({ code: 'other', detail: 'panne' });
    };
    await rig.page.fill('#reid-input', 'deux');
    await rig.page.click('#reid-run');
    await rig.settle();
    assert.equal(rig.callsOf('reidentify_text').length, 2);
    assert.equal(await rig.page.$eval('#reid-output', (e) => e.value), 'un!');
    assert.equal(await rig.state(() => window.__page.state.reid.input), 'un');
    assert.match((await rig.shownToasts()).at(-1).kind, /\berror\b/);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

// Records what the page writes through the web view's own clipboard.
async function watchWebClipboard(page) {
  await page.evaluate(() => {
    window.__webCopies = [];
    const writeText = async (text) => {
      window.__webCopies.push(text);
    };
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
  });
  return () => page.evaluate(() => window.__webCopies);
}

// Restores twice, the second time to `output` under `restoredId`: copies and
// saves must name the latest restoring.
async function restored(rig, output, restoredId = 12) {
  for (const [text, id] of [['avant', restoredId - 1], [output, restoredId]]) {
    rig.handlers.reidentify_text = () => reply({ restoredId: id, text, replaced: 1 });
    await rig.page.fill('#reid-input', `NOM_${id}`);
    await rig.page.click('#reid-run');
    await rig.page.waitForFunction((t) => document.querySelector('#reid-output').value === t, text);
  }
}

test('the restored text is copied by the core from its id, the web view copying the shown text only when the core cannot', async () => {
  const cases = [
    { copyText: () => true, web: [] },
    { copyText: () => false, web: ['Jeanne Martin'] },
    { copyText: undefined, web: ['Jeanne Martin'] }, // the core lacks the command
  ];
  for (const { copyText, web } of cases) {
    const rig = await restoreView({ table: 1, handlers: copyText ? { copy_text: copyText } : {} });
    try {
      const webCopies = await watchWebClipboard(rig.page);
      await restored(rig, 'Jeanne Martin');
      await rig.page.click('#reid-copy');
      await rig.page.waitForSelector('#toasts .toast');
      assert.deepEqual(rig.callsOf('copy_text'), [{ restoredId: 12 }]);
      assert.deepEqual(await webCopies(), web);
      {
        const last = (await rig.shownToasts()).at(-1);
        assert.match(last.kind, /\bok\b/);
        // Its own message: the restored text holds real values, it is never
        // to be pasted to the AI.
        assert.equal(last.text, translate('reid.copied'));
        assert.notEqual(last.text, translate('export.copied'));
      }
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('an original with a direction control reorders neither its line nor a report; copies stay exact', async () => {
  const output = 'Client : Jean \u202EDupont, à rappeler demain\nLigne deux';
  const rig = await restoreView({
    table: 1,
    handlers: {
      copy_text: () => true,
      reidentify_text: () =>
        reply({ text: output, replaced: 1, near: [{ found: 'NOM\u202E 2', expected: 'NOM_2' }], ambiguous: [{ replacement: 'A1', original: 'Anne\u202E' }] }),
    },
  });
  try {
    const { page } = rig;
    assert.equal(await page.getAttribute('#reid-input', 'spellcheck'), 'false');
    await page.fill('#reid-input', 'Client : Jean NOM_1, à rappeler demain');
    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    assert.equal(await page.$eval('#reid-output', (e) => e.value), output);
    assert.equal(await page.$eval('#reid-output', (e) => e.textContent), output);
    assert.equal(await laidOutInOrder(page, '#reid-output', ' à rappeler demain'), true);
    assert.equal(await laidOutInOrder(page, '#reid-output', 'Client : Jean '), true);
    // Each value of a chip stays on its side of the mark.
    const sides = (selector) =>
      page.$eval(selector, (chip) => [...chip.childNodes].map((n) => {
        const range = document.createRange();
        range.selectNodeContents(n);
        return range.getBoundingClientRect().left;
      }));
    for (const selector of ['#reid-near .chip', '#reid-ambiguous .chip']) {
      const lefts = await sides(selector);
      assert.equal(lefts.length, 3, selector);
      assert.ok(lefts[0] < lefts[1] && lefts[1] < lefts[2], `${selector}: ${lefts}`);
    }
    assert.deepEqual(await page.locator('#reid-near .chip').allTextContents(), ['NOM[U+202E] 2 ≈ NOM_2']);
    assert.deepEqual(await page.locator('#reid-ambiguous .chip').allTextContents(), ['A1 → Anne[U+202E]']);

    // Ctrl+A in the box selects its text alone; Copy names the restoring, whose text the core holds.
    await page.focus('#reid-output');
    await page.keyboard.press('Control+a');
    assert.equal(await page.evaluate(() => String(document.getSelection())), output);
    await page.click('#reid-copy');
    await page.waitForSelector('.toast.ok');
    assert.deepEqual(rig.callsOf('copy_text'), [{ restoredId: 7 }]);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a copy that fails in the core is shown as a failure and not retried elsewhere', async () => {
  const rig = await restoreView({
    table: 1,
    handlers: {
      copy_text: () => {
        throw rejectWith({ code: 'clipboard', detail: 'presse-papiers : occupé' });
      },
    },
  });
  try {
    const webCopies = await watchWebClipboard(rig.page);
    await restored(rig, 'Jeanne');
    await rig.page.click('#reid-copy');
    await rig.page.waitForSelector('#toasts .toast.error');
    assert.deepEqual(rig.callsOf('copy_text'), [{ restoredId: 12 }]);
    assert.deepEqual(await webCopies(), []);
  } finally {
    await rig.close();
  }
});

test('saving asks where, with the proposed name and the data filters, then has the core write the restored text it holds', async () => {
  // The dialog's answers in turn; the second is a cancel.
  const answers = ['/home/u/reponse.txt', null, '/home/u/autre.txt'];
  const rig = await restoreView({ table: 1, handlers: { pick_save: () => answers.shift(), save_text: () => null } });
  try {
    const saved = async () => {
      await rig.page.click('#reid-save');
      await rig.page.waitForSelector('#toasts .toast.ok');
      assert.equal((await rig.shownToasts()).at(-1).text, translate('reid.saved'));
      await rig.page.$$eval('#toasts .toast', (toasts) => toasts.forEach((t) => t.remove()));
    };
    await restored(rig, 'Jeanne\nMartin');
    await saved();
    const [ask] = rig.callsOf('pick_save');
    assert.equal(ask.title, translate('reid.saveTitle'));
    assert.equal(ask.defaultName, 'reponse_reidentifiee.txt');
    assert.deepEqual(ask.filters.map((f) => f.extensions), [['txt', 'csv', 'tsv', 'log', 'dat', 'json', 'jsonl', 'ndjson', 'prn'], ['*']]);
    assert.deepEqual(ask.filters.map((f) => f.name), [translate('filters.data'), translate('filters.all')]);
    assert.deepEqual(rig.callsOf('save_text'), [{ path: '/home/u/reponse.txt', restoredId: 12 }]);

    // The dialog cancelled: nothing is written, as the next save, done after it, shows.
    await rig.page.click('#reid-save');
    await saved();
    assert.equal(rig.callsOf('pick_save').length, 3);
    assert.deepEqual(rig.callsOf('save_text'), [
      { path: '/home/u/reponse.txt', restoredId: 12 },
      { path: '/home/u/autre.txt', restoredId: 12 },
    ]);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('importing an answer replaces the typed one and empties the result', async () => {
  let paths = ['/home/u/reponse_ia.txt'];
  const rig = await restoreView({
    table: 1,
    handlers: { pick_files: () => paths, read_text_file: () => 'Bonjour NOM_1 <script>x</script>' },
  });
  try {
    await restored(rig, 'Jeanne');
    await rig.page.click('#reid-import');
    await rig.page.waitForFunction(() => document.querySelector('#reid-input').value.startsWith('Bonjour'));
    const [ask] = rig.callsOf('pick_files');
    assert.equal(ask.title, translate('reid.openTitle'));
    assert.equal(ask.multiple, false);
    assert.deepEqual(rig.callsOf('read_text_file'), [{ path: '/home/u/reponse_ia.txt' }]);
    assert.equal(await rig.page.inputValue('#reid-input'), 'Bonjour NOM_1 <script>x</script>');
    assert.equal(await rig.page.$eval('#reid-output', (e) => e.value), '');
    assert.equal(await rig.page.locator('#reid-replaced').count(), 0);
    assert.equal(await rig.page.isDisabled('#reid-copy'), true);

    paths = []; // the dialog cancelled: the answer stays
    await rig.page.fill('#reid-input', 'gardé');
    await rig.page.click('#reid-import');
    await rig.settle();
    assert.equal(rig.callsOf('read_text_file').length, 1);
    assert.equal(await rig.page.inputValue('#reid-input'), 'gardé');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('the table status reads the table summary; its button opens a mapping table', async () => {
  for (const table of [0, 4]) {
    const rig = await restoreView({ table });
    try {
      await rig.page.evaluate(() => window.__page.registerAction('import_table', () => window.__opened = (window.__opened ?? 0) + 1));
      const pill = rig.page.locator('.reid-status');
      assert.equal(await pill.evaluate((e) => e.classList.contains('empty')), table === 0);
      assert.ok((await pill.textContent()).includes(table === 0 ? translate('reid.noTableShort') : plural('table.count', table)));
      await rig.page.click('#reid-open-table');
      assert.equal(await rig.page.evaluate(() => window.__opened), 1);
    } finally {
      await rig.close();
    }
  }
});
