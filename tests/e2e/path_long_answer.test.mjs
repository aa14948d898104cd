// An assistant's answer of 120,000 lines (9 MB) opened from a file in the
// restore view of the real window: shown read-only with a few screens of it
// drawn, restored whole, the view switched to and from with the result
// held, then edited where it is shown with keys typed at its end. The times of the page are printed to compare builds; nothing is
// asserted of them.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, click, waitFor, text, pluralText, pasteThroughDialog, toColumns, setMode, run, answerOpen, screenshot,
  xdotool, pointIntoWindow,
} from './page_steps.mjs';

const session = pathSession('long-answer');
const answerPath = join(session.files, 'réponse longue.txt');

const LINES = 120_000;
const line = (i) => `Ligne ${String(i).padStart(6, '0')} : NOM_1 a écrit à NOM_2 au sujet du dossier, rappel demain.`;
const ANSWER = Array.from({ length: LINES }, (_, i) => line(i)).join('\n');
const RESTORED_LENGTH = ANSWER.replaceAll('NOM_1', 'Anne Martin').replaceAll('NOM_2', 'Bruno Pétrel').length;

// The page's longest stretch without a turn of its event loop since the last
// call (the time it held still), read by a beat every 10 ms.
const stillest = (driver) =>
  driver.execute(`
    if (!window.__beat) {
      window.__beat = { last: performance.now(), longest: 0 };
      setInterval(() => {
        const now = performance.now();
        window.__beat.longest = Math.max(window.__beat.longest, now - window.__beat.last);
        window.__beat.last = now;
      }, 10);
    }
    const longest = window.__beat.longest;
    window.__beat.longest = 0;
    return Math.round(longest);`);

// Waits until the page has drawn a frame after `ready` holds; gives the ms
// from `since` and the longest the page held still meanwhile.
async function settledAfter(driver, ready, what, since) {
  await driver.waitFor(ready, { what, timeoutMs: 120000 });
  await driver.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(1)));');
  const total = Date.now() - since;
  return `${total} ms (the page still for ${await stillest(driver)} ms at most)`;
}

const drawnOf = (driver, selector) =>
  driver.execute(
    `const box = document.querySelector(arguments[0]);
     return { length: box.value.length, nodes: box.querySelectorAll('*').length, lines: box.textContent.split('\\n').length };`,
    [selector],
  );

test('a table of two names', { skip: session.skip }, async () => {
  const { driver } = session;
  await pasteThroughDialog(driver, 'nom;ville\nAnne Martin;Lyon\nBruno Pétrel;Nantes\n');
  await toColumns(driver);
  await setMode(driver, 'col-0', 'numbering');
  await run(driver);
  await driver.waitFor(`return document.querySelector('#table-chip')?.textContent === ${JSON.stringify(pluralText('fr', 'table.count', 2))}`);
});

test('an answer of 9 MB opened, restored and switched to: the page draws a few screens of each text', { skip: session.skip }, async () => {
  const { driver } = session;
  writeFileSync(answerPath, ANSWER);
  await click(driver, '#tab-reidentify');
  await click(driver, '#reid-import');
  await stillest(driver);
  await answerOpen(text('fr', 'reid.openTitle'), answerPath);
  const opened = Date.now();
  const fill = await settledAfter(driver, "return !!document.querySelector('#reid-long')", 'the long answer', opened);
  // The command's own share: reading, decoding and handing over the text.
  await stillest(driver);
  const [length, read] = await driver.executeAsync(
    `const done = arguments[1];
     const start = performance.now();
     window.__velisk.invoke('read_text_file', { path: arguments[0] })
       .then((t) => done([t.length, performance.now() - start]), (e) => done([-1, String(e)]));`,
    [answerPath],
  );
  assert.equal(length, ANSWER.length);
  const readStill = await stillest(driver);
  const answer = await drawnOf(driver, '#reid-answer');
  assert.equal(answer.length, ANSWER.length);
  assert.ok(answer.lines < 500 && answer.nodes < 50, `${answer.lines} lines, ${answer.nodes} nodes drawn`);
  assert.equal(await driver.execute("return document.querySelector('#reid-input').value.length"), 0);
  await screenshot(driver, 'restore-long-answer');

  await stillest(driver);
  const clicked = Date.now();
  await click(driver, '#reid-run');
  const restore = await settledAfter(driver, "return !!document.querySelector('#reid-replaced')", 'the restored text', clicked);
  assert.equal(await driver.execute("return document.querySelector('#reid-replaced').textContent"), pluralText('fr', 'reid.replaced', 2 * LINES));
  const output = await drawnOf(driver, '#reid-output');
  assert.equal(output.length, RESTORED_LENGTH);
  assert.ok(output.lines < 500 && output.nodes < 50, `${output.lines} lines, ${output.nodes} nodes drawn`);

  await click(driver, '#tab-words');
  await waitFor(driver, '#view-words');
  await stillest(driver);
  const switched = Date.now();
  await click(driver, '#tab-reidentify');
  const back = await settledAfter(
    driver, "return !!document.querySelector('#view-reidentify:not(.parked) #reid-long')", 'the restore view', switched);
  console.log(`long answer: opened in ${fill} (read_text_file alone ${Math.round(read)} ms, the page still for ${readStill} ms at most), restored in ${restore}, view shown again in ${back}`);
});

test('the 9 MB answer edited where it is shown: keys typed at its end, the page answering', { skip: session.skip }, async () => {
  const { driver } = session;
  await stillest(driver);
  const clicked = Date.now();
  await click(driver, '#reid-edit');
  const editing = await settledAfter(
    driver, "const box = document.querySelector('#reid-answer'); return box.isContentEditable && document.activeElement === box",
    'the answer editable', clicked);
  // The keys go to the window under the pointer, as a user's would.
  await pointIntoWindow();
  await stillest(driver);
  const typed = Date.now();
  xdotool('key', 'ctrl+End');
  xdotool('type', '--delay', '30', 'Fin.');
  const keys = await settledAfter(
    driver, "return document.querySelector('#reid-answer').value.endsWith('Fin.')", 'the keys in the answer', typed);
  const answer = await drawnOf(driver, '#reid-answer');
  assert.equal(answer.length, ANSWER.length + 4);
  assert.ok(answer.nodes < 50, `${answer.nodes} nodes drawn`);
  console.log(`long answer edited: editable in ${editing}, four keys at its end in ${keys}`);
});
