// A long answer in the restore view, opened from a file or pasted: shown
// read-only and drawn in part, whatever its length, and restored whole; put
// into the text area only when the user asks.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, waitFor } from '../rig.mjs';
import { openViews } from '../support/others_rig.mjs';
import { setLanguage, translate, plural, formatSize } from '../../../ui/src/i18n/index.js';
import { READ_ONLY_FROM } from '../../../ui/src/views/reidentify/reid_logic.js';

after(closeBrowser);
setLanguage('fr');

const LINES = 120_000;
const answerOf = (lines) =>
  Array.from({ length: lines }, (_, i) => `Ligne ${i} : NOM_${i % 100} écrit à client${i}@exemple.fr`).join('\n');
const ANSWER = answerOf(LINES);
// Long enough to be shown read-only, short enough to edit quickly in a test.
const LONG = answerOf(Math.ceil(READ_ONLY_FROM / 40));

const restoring = ({ text }) => ({
  restoredId: 4, text: text.replaceAll('NOM_', 'Anne '), replaced: 1, unknown: [], near: [], ambiguous: [],
});

// What the page holds of the answer: the two boxes, what each draws, the note.
const answerShown = (page) =>
  page.evaluate(() => {
    const input = document.getElementById('reid-input');
    const view = document.getElementById('reid-answer');
    return {
      inputHidden: input.hidden,
      inputLength: input.value.length,
      viewHidden: view?.hidden ?? null,
      viewIsAnswer: view?.value === window.__page.state.reidInput,
      viewLength: view?.value.length ?? null,
      drawnNodes: view?.querySelectorAll('*').length ?? null,
      drawnLines: view?.textContent.split('\n').length ?? null,
      drawnStart: view?.textContent.slice(0, 40) ?? null,
      note: document.getElementById('reid-long')?.querySelector('span')?.textContent ?? null,
    };
  });

// Gives whether the restore sent exactly `text`, without printing megabytes.
const sentExactly = (rig, text) => rig.callsOf('reidentify_text').at(-1)?.text === text;

test('a long answer opened from a file is shown read-only, drawn in part, restored and copied whole', async () => {
  const rig = await openViews({
    table: 5,
    handlers: { pick_files: () => ['/home/u/longue.txt'], read_text_file: () => ANSWER, reidentify_text: restoring, copy_text: () => true },
  });
  const { page } = rig;
  try {
    await rig.show('reidentify');
    await page.click('#reid-import');
    await page.waitForFunction((n) => window.__page.state.reidInput.length === n, ANSWER.length);
    const shown = await answerShown(page);
    assert.equal(shown.inputLength, 0, 'the text area holds none of it');
    assert.equal(shown.inputHidden, true);
    assert.equal(shown.viewHidden, false);
    assert.equal(shown.viewIsAnswer, true);
    assert.equal(shown.viewLength, ANSWER.length);
    assert.ok(shown.drawnNodes < 50 && shown.drawnLines < 500, `${shown.drawnNodes} nodes, ${shown.drawnLines} lines drawn`);
    assert.ok(shown.drawnStart.startsWith('Ligne 0 : NOM_0'));
    assert.equal(shown.note, plural('reid.longAnswer', LINES, { size: formatSize(Buffer.byteLength(ANSWER)) }));
    const named = await page.$eval('#reid-answer', (box) =>
      ['role', 'aria-readonly', 'aria-multiline', 'aria-label', 'aria-describedby'].map((a) => box.getAttribute(a)));
    assert.deepEqual(named, ['textbox', 'true', 'true', translate('reid.inputTitle'), 'reid-long']);

    // Renders and a round of the tabs leave it as it is.
    for (const view of ['words', 'reidentify']) await rig.show(view);
    await page.evaluate(() => window.__page.render());
    assert.deepEqual(await answerShown(page), shown);

    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    assert.equal(sentExactly(rig, ANSWER), true, 'the restore gets the whole answer');

    // Ctrl+A and a copy in the answer take the whole of it.
    await page.focus('#reid-answer');
    await page.keyboard.press('Control+a');
    await page.evaluate(() => document.dispatchEvent(new ClipboardEvent('copy', { bubbles: true, cancelable: true })));
    await waitFor(() => rig.callsOf('copy_text').length === 1, 'the copy');
    assert.equal(rig.callsOf('copy_text')[0].text === ANSWER, true, 'the copy is the whole answer');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

// Pastes `text` over the text area's characters from `start` to `end`, as the
// browser hands a paste to the page; gives whether the page took it over.
const paste = (page, text, start, end) =>
  page.$eval('#reid-input', (box, [pasted, from, to]) => {
    box.focus();
    box.setSelectionRange(from, to);
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    return !box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [text, start, end]);

test('a long paste goes to the read-only box, in place of the selection; a shorter one is the text area\'s', async () => {
  // Line ends count as the text area writes them: one character each.
  const long = 'NOM_1 a écrit.\r\n'.repeat(Math.ceil(READ_ONLY_FROM / 15));
  const cases = [
    { pasted: 'x'.repeat(READ_ONLY_FROM - 1), takenOver: false },
    { pasted: '\r\n'.repeat(READ_ONLY_FROM / 2), takenOver: false },
    { pasted: long, takenOver: true, answer: `Avant ${long.replaceAll('\r\n', '\n')} après` },
  ];
  for (const { pasted, takenOver, answer } of cases) {
    const rig = await openViews({ table: 5, handlers: { reidentify_text: restoring } });
    const { page } = rig;
    try {
      await rig.show('reidentify');
      await page.fill('#reid-input', 'Avant | après');
      assert.equal(await paste(page, pasted, 6, 7), takenOver, `${pasted.length} characters`);
      if (!takenOver) {
        assert.equal(await page.locator('#reid-long').count(), 0);
        assert.equal(await page.isVisible('#reid-input'), true);
        continue;
      }
      await page.waitForSelector('#reid-long');
      const shown = await answerShown(page);
      assert.deepEqual([shown.inputHidden, shown.inputLength, shown.viewHidden, shown.viewLength], [true, 0, false, answer.length]);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'reid-answer');
      await page.click('#reid-run');
      await page.waitForSelector('#reid-replaced');
      assert.equal(sentExactly(rig, answer), true, 'the restore gets the text with the paste in it');
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('the long answer is edited where it is shown, or gives way to an empty text area', async () => {
  const cases = [
    { button: '#reid-edit', answer: LONG, typed: 'Fin.', box: 'reid-answer' },
    { button: '#reid-clear', answer: '', typed: 'NOM_3 seul', box: 'reid-input' },
  ];
  for (const { button, answer, typed, box } of cases) {
    const rig = await openViews({
      table: 5,
      handlers: { pick_files: () => ['/home/u/longue.txt'], read_text_file: () => LONG, reidentify_text: restoring },
    });
    const { page } = rig;
    try {
      await rig.show('reidentify');
      await page.click('#reid-import');
      await page.waitForSelector('#reid-long');
      await page.click(button);
      await page.waitForFunction((id) => document.activeElement.id === id, box);
      const shown = await answerShown(page);
      if (box === 'reid-input') {
        assert.equal(await page.$('#reid-long'), null);
        assert.deepEqual([shown.inputHidden, shown.inputLength, shown.viewHidden, shown.viewLength], [false, answer.length, true, 0], button);
      } else {
        // The text area stays empty: the box drawn in part takes the typing.
        assert.deepEqual([shown.inputHidden, shown.inputLength, shown.viewHidden, shown.viewLength], [true, 0, false, answer.length], button);
        assert.equal(await page.$eval('#reid-answer', (e) => [e.isContentEditable, e.getAttribute('aria-readonly')].join()), 'true,false');
        assert.equal(await page.$('#reid-edit'), null, 'no button for what is done');
        assert.ok(shown.drawnNodes < 50, `${shown.drawnNodes} nodes drawn`);
      }
      await page.keyboard.press('Control+End');
      await page.keyboard.type(typed);
      await page.click('#reid-run');
      await page.waitForSelector('#reid-replaced');
      assert.equal(sentExactly(rig, answer + typed), true, `${button}: the restore gets the text as edited`);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('in the long answer being edited, Ctrl+A then a key replaces all of it, and a paste goes in at the caret', async () => {
  const rig = await openViews({
    table: 5,
    handlers: { pick_files: () => ['/home/u/longue.txt'], read_text_file: () => LONG, reidentify_text: restoring },
  });
  const { page } = rig;
  try {
    await rig.show('reidentify');
    await page.click('#reid-import');
    await page.click('#reid-edit');
    await page.waitForFunction(() => document.activeElement.id === 'reid-answer');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('N');
    await page.waitForFunction(() => document.getElementById('reid-answer').value === 'N');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'OM_1 seul');
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.keyboard.type('.');
    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    assert.equal(rig.callsOf('reidentify_text').at(-1).text, 'NOM_1 seul.');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
