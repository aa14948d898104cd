// Texts of megabytes in the page's text boxes: a paste of 5 MB into "Coller du
// texte" and the editing of a 10 MB answer never hold the page still for more
// than a moment (the longest task Chromium reports), and the text taken is
// exactly the one given, with the edits in it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, waitFor } from '../rig.mjs';
import { openRig, docInfo } from './import_fixtures.mjs';
import { openViews } from '../support/others_rig.mjs';

after(closeBrowser);

// The longest task the page may take while a big text is handled.
const LONGEST_TASK_MS = 500;

function textOf(bytes) {
  const lines = [];
  let size = 0;
  for (let i = 0; size < bytes; i += 1) {
    const line = `${String(i).padStart(6, '0')};NOM_${i % 997};client${i}@exemple.fr;Lyon`;
    lines.push(line);
    size += line.length + 1;
  }
  return `${lines.join('\n')}\n`;
}
const FIVE_MB = textOf(5_000_000);
const TEN_MB = textOf(10_000_000);

// Starts recording the page's long tasks; the returned function gives the longest.
async function watchTasks(page) {
  await page.evaluate(() => {
    window.__tasks = [];
    window.__taskObserver?.disconnect();
    window.__taskObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__tasks.push(entry.duration);
    });
    window.__taskObserver.observe({ type: 'longtask' });
  });
  return async () => {
    // Two frames and a task: whatever the last action set going has run.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
    return page.evaluate(() => Math.max(0, ...window.__tasks));
  };
}

// A paste as the browser hands it to the page: a paste event carrying the
// text (the page's own clipboard is out of reach of a page of this origin).
// The text reaches the page first, so that its transfer is not counted.
const putOnClipboard = (rig, text) => rig.page.evaluate((t) => (window.__clipboard = t), text);
const paste = (rig) =>
  rig.page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', window.__clipboard);
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });

test('a paste of 5 MB into the paste box: held whole, shown in part, the page answering all along', async () => {
  const rig = await openRig({ handlers: { load_text: ({ name }) => docInfo(1, name) } });
  const { page } = rig;
  try {
    await page.click('#paste-text-btn');
    await page.waitForSelector('#paste-text');
    await page.focus('#paste-text');
    await page.keyboard.type('début;');
    await putOnClipboard(rig, FIVE_MB);
    const longest = await watchTasks(page);
    await paste(rig);
    await page.waitForFunction(() => !document.getElementById('paste-long').hidden, null, { timeout: 60_000 });
    const worst = await longest();
    const shown = await page.evaluate(() => ({
      area: document.getElementById('paste-text').value.length,
      areaHidden: document.getElementById('paste-text').hidden,
      drawn: document.getElementById('paste-long').textContent.length,
      focus: document.activeElement.id,
      note: document.getElementById('paste-long-note').textContent,
    }));
    assert.equal(shown.area, 0, 'the text area holds none of it');
    assert.equal(shown.areaHidden, true);
    assert.ok(shown.drawn > 0 && shown.drawn < 100_000, `${shown.drawn} characters drawn`);
    assert.equal(shown.focus, 'paste-long');
    assert.match(shown.note, /Texte long \(\d+,\d+ Mo, [\d\u202f ]+ lignes\)/);
    if (process.env.SHOW_TASKS) console.log(`longest task ${worst} ms`);
    assert.ok(worst < LONGEST_TASK_MS, `longest task ${worst} ms`);

    await page.click('.modal .btn.primary');
    await waitFor(() => rig.callsOf('load_text').length === 1, 'the pasted text loaded');
    assert.equal(rig.callsOf('load_text')[0].text === `début;${FIVE_MB}`, true, 'the text as typed and pasted');

    // "Effacer" gives the text area back, empty.
    await page.click('#paste-text-btn');
    await page.focus('#paste-text');
    await paste(rig);
    await page.waitForSelector('#paste-long-clear');
    await page.click('#paste-long-clear');
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.id, document.getElementById('paste-text').hidden, document.getElementById('paste-long').hidden]),
      ['paste-text', false, true],
    );
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('editing a 10 MB answer: typed where it is shown, in its middle and at its end, without a long task', async () => {
  const rig = await openViews({
    table: 5,
    handlers: {
      pick_files: () => ['/home/u/longue.txt'],
      read_text_file: () => TEN_MB,
      reidentify_text: ({ text }) => ({ restoredId: 4, text, replaced: 0, unknown: [], near: [], ambiguous: [] }),
    },
  });
  const { page } = rig;
  try {
    await rig.show('reidentify');
    await page.click('#reid-import');
    await page.waitForSelector('#reid-edit', { timeout: 60_000 });
    const longest = await watchTasks(page);
    await page.click('#reid-edit');
    await page.waitForFunction(() => document.activeElement.id === 'reid-answer' && document.activeElement.isContentEditable);
    // At the start, then after a scroll to the middle (the drawn part moves), then at the end.
    await page.keyboard.type('A1');
    await page.$eval('#reid-answer', (box) => {
      box.scrollTop = box.scrollHeight / 2;
    });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.click('#reid-answer');
    await page.keyboard.type('#2');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('Z3');
    const worst = await longest();
    if (process.env.SHOW_TASKS) console.log(`longest task ${worst} ms`);
    assert.ok(worst < LONGEST_TASK_MS, `longest task ${worst} ms`);
    assert.ok((await page.$eval('#reid-answer', (e) => e.querySelectorAll('*').length)) < 50, 'drawn in part');

    await page.click('#reid-run');
    await page.waitForSelector('#reid-replaced');
    const sent = rig.callsOf('reidentify_text').at(-1).text;
    assert.equal(sent.length, TEN_MB.length + 5);
    assert.ok(sent.startsWith(`A1${TEN_MB.slice(0, 100)}`), 'typed at the start');
    assert.ok(sent.endsWith(`${TEN_MB.slice(-100)}Z3`), `typed at the end: …${JSON.stringify(sent.slice(-30))}`);
    const middle = sent.indexOf('#');
    assert.ok(middle > 2_000_000 && middle < 8_000_000, `typed in the middle (${middle})`);
    assert.equal(sent.slice(2, -2).replace('#', '') === TEN_MB, true, 'nothing else changed');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
