// The restore view with a long answer: typing and renders never copy the
// answer or the restored text; a file too big to be an answer is refused.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith } from '../rig.mjs';
import { openViews } from '../support/others_rig.mjs';
import { setLanguage, translate } from '../../../ui/src/i18n/index.js';

after(closeBrowser);
setLanguage('fr');

const ANSWER = 'NOM_1 habite à Lyon. '.repeat(50_000);

// Counts the reads and writes of the `value` of the two text boxes.
function watchValues() {
  window.__values = { 'reid-input': { get: 0, set: 0 }, 'reid-output': { get: 0, set: 0 } };
  for (const id of Object.keys(window.__values)) {
    const box = document.getElementById(id);
    const own = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(box), 'value');
    const count = window.__values[id];
    Object.defineProperty(box, 'value', {
      configurable: true,
      get() {
        count.get += 1;
        return own.get.call(this);
      },
      set(text) {
        count.set += 1;
        own.set.call(this, text);
      },
    });
    box.__watched = true;
  }
}

const counts = (page) =>
  page.evaluate(() => ({
    ...window.__values,
    same: ['reid-input', 'reid-output'].every((id) => document.getElementById(id).__watched === true),
  }));

test('typing in a long answer reads nothing back; renders rewrite neither box', async () => {
  const rig = await openViews({
    table: 5,
    handlers: {
      reidentify_text: ({ text }) => ({ restoredId: 1, text: text.replaceAll('NOM_1', 'Jeanne'), replaced: 1, unknown: [], near: [], ambiguous: [] }),
    },
  });
  const { page } = rig;
  try {
    await rig.show('reidentify');
    await page.waitForSelector('#reid-input');
    await page.$eval('#reid-input', (box, text) => {
      box.value = text;
      box.dispatchEvent(new Event('input'));
    }, ANSWER);
    await page.evaluate(watchValues);
    await page.focus('#reid-input');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('Fin.');
    await page.evaluate(() => window.__page.render());
    const none = { get: 0, set: 0 };
    assert.deepEqual(await counts(page), { 'reid-input': none, 'reid-output': none, same: true });

    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    const [sent] = rig.callsOf('reidentify_text');
    assert.equal(sent.text, `${ANSWER}Fin.`);
    assert.equal(await page.$eval('#reid-output', (box) => box.value.endsWith('Jeanne habite à Lyon. Fin.')), true);
    const afterRestore = await counts(page);
    await page.evaluate(() => window.__page.render());
    assert.deepEqual(await counts(page), afterRestore, 'a render leaves both boxes as they are');
    assert.equal(afterRestore.same, true);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a file too big to be an answer is refused by name, and the answer typed stays', async () => {
  const rig = await openViews({
    table: 5,
    handlers: {
      pick_files: () => ['/d/enorme.txt'],
      read_text_file: () => {
        throw rejectWith({ code: 'tooBig', detail: 'fichier trop volumineux pour être une réponse (plus de 30 Mio)' });
      },
    },
  });
  const { page } = rig;
  try {
    await rig.show('reidentify');
    await page.fill('#reid-input', 'NOM_1 est là');
    await page.click('#reid-import');
    await page.waitForSelector('.toast');
    const toasts = await rig.toasts();
    assert.equal(toasts.length, 1);
    assert.match(toasts[0].kind, /\berror\b/);
    assert.equal(toasts[0].text, translate('reid.fileTooBig'));
    assert.equal(await page.inputValue('#reid-input'), 'NOM_1 est là');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
