// The document-wide copy and cut listener: the core's copy_text first, the web
// view's clipboard when the core cannot, and then the listener stands down.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, bootHandlers, closeBrowser, rejectWith } from '../rig.mjs';
import { text } from '../texts.mjs';

after(closeBrowser);

async function withPage(copyText, fn) {
  const handlers = { ...bootHandlers() };
  if (copyText) handlers.copy_text = copyText;
  const rig = await openPage({ handlers });
  try {
    await rig.page.waitForSelector('#table-chip');
    await rig.page.evaluate(() => {
      window.__written = [];
      // The test's stand-in for the web view's clipboard.
      Object.defineProperty(navigator, 'clipboard', {
        configurable: true,
        value: { writeText: async (t) => void window.__written.push(t) },
      });
      const div = document.createElement('div');
      div.id = 'words';
      div.textContent = 'Dupont Lyon';
      const password = document.createElement('input');
      password.type = 'password';
      password.id = 'secret';
      password.value = 'hunter2';
      const area = document.createElement('textarea');
      area.id = 'area';
      area.value = 'nom;ville';
      document.body.append(div, password, area);
    });
    await fn(rig);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
}

// Selects the text of #words and sends a copy (or cut); true when the page
// prevented the browser's own copy.
function copyWords(rig, type = 'copy') {
  return rig.page.evaluate((type) => {
    document.activeElement?.blur();
    const range = document.createRange();
    range.selectNodeContents(document.getElementById('words'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return !document.getElementById('words').dispatchEvent(new ClipboardEvent(type, { bubbles: true, cancelable: true }));
  }, type);
}

const written = (rig) => rig.page.evaluate(() => window.__written);
const settle = (rig) => rig.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));

test('copy_text answering true ends the copy, and later copies still go through it', async () => {
  await withPage(() => true, async (rig) => {
    assert.equal(await copyWords(rig), true);
    assert.equal(await copyWords(rig), true);
    await settle(rig);
    assert.deepEqual(rig.callsOf('copy_text'), [{ text: 'Dupont Lyon' }, { text: 'Dupont Lyon' }]);
    assert.deepEqual(await written(rig), []);
  });
});

for (const [name, copyText] of [
  ['copy_text answering false', () => false],
  ['a bridge without copy_text', null],
]) {
  test(`${name}: the web view copies the text and the listener stands down`, async () => {
    await withPage(copyText, async (rig) => {
      assert.equal(await copyWords(rig), true);
      await settle(rig);
      assert.deepEqual(await written(rig), ['Dupont Lyon']);
      const calls = rig.callsOf('copy_text').length;
      assert.equal(await copyWords(rig), false);
      await settle(rig);
      assert.equal(rig.callsOf('copy_text').length, calls);
      assert.deepEqual(await written(rig), ['Dupont Lyon']);
      assert.deepEqual(await rig.toasts(), []);
    });
  });
}

test('an error record is shown, copies nothing through the web view, and the listener stays', async () => {
  const failure = { code: 'clipboard', detail: 'presse-papiers : occupé' };
  await withPage(() => {
    throw rejectWith(failure);
  }, async (rig) => {
    assert.equal(await copyWords(rig), true);
    await rig.page.waitForSelector('.toast.error');
    assert.deepEqual(await written(rig), []);
    const toast = (await rig.toasts())[0].text;
    assert.ok(toast.startsWith(text('fr', 'errors.clipboard')) || toast.startsWith(text('fr', 'errors.other')), toast);
    assert.equal(await copyWords(rig), true);
    await settle(rig);
    assert.equal(rig.callsOf('copy_text').length, 2);
  });
});

test('fields: a password hands nothing over; a text area gives its selection, and a cut deletes it', async () => {
  await withPage(() => true, async (rig) => {
    const prevented = await rig.page.evaluate(() => {
      const input = document.getElementById('secret');
      input.focus();
      input.select();
      return !input.dispatchEvent(new ClipboardEvent('copy', { bubbles: true, cancelable: true }));
    });
    assert.equal(prevented, false);
    const cut = await rig.page.evaluate(() => {
      const area = document.getElementById('area');
      area.focus();
      area.setSelectionRange(0, 4);
      const prevented = !area.dispatchEvent(new ClipboardEvent('cut', { bubbles: true, cancelable: true }));
      return { prevented, value: area.value };
    });
    assert.deepEqual(cut, { prevented: true, value: 'ville' });
    await settle(rig);
    assert.deepEqual(rig.callsOf('copy_text'), [{ text: 'nom;' }]);
  });
});

test('nothing selected: the browser\'s own copy applies', async () => {
  await withPage(() => true, async (rig) => {
    const prevented = await rig.page.evaluate(() => {
      getSelection().removeAllRanges();
      return !document.body.dispatchEvent(new ClipboardEvent('copy', { bubbles: true, cancelable: true }));
    });
    assert.equal(prevented, false);
    assert.deepEqual(rig.callsOf('copy_text'), []);
  });
});
