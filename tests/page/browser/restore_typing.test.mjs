// The restore view with a long answer: typing and renders never copy the
// answer or the restored text; a file too big to be an answer is refused.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith, waitFor } from '../rig.mjs';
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

// Watches the two text boxes: every time one of them is taken out of the page
// or put in, and the views' sections added or removed around them.
function watchMoves() {
  window.__moves = [];
  const boxes = ['reid-input', 'reid-output'].map((id) => document.getElementById(id));
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of [...record.addedNodes, ...record.removedNodes]) {
        const moved = boxes.find((box) => node === box || node.contains?.(box));
        if (moved) window.__moves.push(`${moved.id} in ${node.id || node.className}`);
      }
    }
  }).observe(document.getElementById('app'), { childList: true, subtree: true });
}

test('a long answer and its result stay in place across renders, restores and views; the result lays out only what is in sight', async () => {
  const LINES = 120_000;
  const answer = Array.from({ length: LINES }, (_, i) => `NOM_${i}`).join('\n');
  const restored = answer.replaceAll('NOM_', 'Anne ');
  const rig = await openViews({
    table: 5,
    handlers: {
      reidentify_text: () => ({ restoredId: 3, text: restored, replaced: LINES, unknown: [], near: [], ambiguous: [] }),
      copy_text: () => true,
    },
  });
  const { page } = rig;
  try {
    await rig.show('reidentify');
    await page.waitForSelector('#reid-input');
    await page.evaluate((text) => {
      window.__page.state.reidInput = text;
      window.__page.render();
    }, answer);
    await page.evaluate(watchMoves);
    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    for (const view of ['words', 'reidentify', 'anonymize', 'reidentify']) await rig.show(view);
    await page.evaluate(() => window.__page.render());
    assert.deepEqual(await page.evaluate(() => window.__moves), [], 'neither box left the page nor came back');
    assert.equal(await page.inputValue('#reid-input'), answer);

    // The result's value is the whole text; the box holds a screenful or so.
    const drawn = () =>
      page.$eval('#reid-output', (box) => ({ nodes: box.querySelectorAll('*').length, lines: box.textContent.split('\n').length, text: box.textContent }));
    assert.equal(await page.$eval('#reid-output', (box) => box.value === window.__page.state.reid.output), true);
    const top = await drawn();
    assert.ok(top.nodes < 50 && top.lines < 500, `${top.nodes} nodes, ${top.lines} lines drawn`);
    assert.ok(top.text.startsWith('Anne 0\nAnne 1\n'));
    // Scrolled to its end, the box draws the end.
    await page.$eval('#reid-output', (box) => {
      box.scrollTop = box.scrollHeight;
    });
    await page.waitForFunction(() => {
      const box = document.getElementById('reid-output');
      const end = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
      return end && box.textContent.endsWith('Anne 119999');
    });
    const bottom = await drawn();
    assert.ok(bottom.nodes < 50 && bottom.lines < 500, `${bottom.nodes} nodes, ${bottom.lines} lines drawn`);

    // Ctrl+A and a copy take the whole text, drawn or not.
    await page.focus('#reid-output');
    await page.keyboard.press('Control+a');
    await page.evaluate(() => document.dispatchEvent(new ClipboardEvent('copy', { bubbles: true, cancelable: true })));
    await waitFor(() => rig.callsOf('copy_text').length === 1, 'the copy');
    assert.equal(rig.callsOf('copy_text')[0].text === restored, true, 'the copy is the whole text');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
