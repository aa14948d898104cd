// Times one run in the real window (the test build under WebKitWebDriver, in
// the X server of $DISPLAY): the file opened through the native dialog, three
// columns numbered, the run started with the page's button. While it runs, a
// trivial script call is sent every ~20 ms and the longest answer kept. The
// page's own clock stamps the click, the first move of the progress bar, the
// result card and its column choice.
//
//   node bench/window_bench.mjs <data file>
// Needs VELISK_TEST_SHELL (and WEBKIT_WEBDRIVER when not on the PATH).
// Prints one JSON line: {openSeconds, firstProgressSeconds, runSeconds,
// columnsSeconds, longestAnswerMs, medianAnswerMs, answers, slow: [[seconds
// after the click, ms] of each answer over 100 ms], pageGaps: the same for the
// page's own timer, which stalls only when the page itself is busy, hostGaps:
// the same for this process's timer, which stalls with the machine}.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import { startApp, stopApp, click, answerOpen, setMode, text } from '../tests/e2e/page_steps.mjs';

const [file] = process.argv.slice(2);
const home = mkdtempSync(join(tmpdir(), 'velisk-window-bench-'));
const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const LONG = 30 * 60 * 1000;

// The watch the page keeps of its own progress: stamps in performance.now().
const WATCH = `
  const bench = { firstMove: null, done: null, columns: null, gaps: [] };
  window.__bench = bench;
  // The page's own stalls, told apart from the window's: gaps of its timer.
  let tick = performance.now();
  const timer = setInterval(() => {
    const now = performance.now();
    if (now - tick > 100) bench.gaps.push([+((tick - bench.start) / 1000).toFixed(2), Math.round(now - tick)]);
    tick = now;
    if (bench.columns !== null) clearInterval(timer);
  }, 10);
  const look = () => {
    const now = performance.now();
    const bar = document.getElementById('progress-bar');
    if (bench.firstMove === null && bar && bar.style.width && bar.style.width !== '0%') bench.firstMove = now;
    const card = document.querySelector('.result-card .result-preview');
    if (bench.done === null && card && !document.querySelector('.progress-card')) bench.done = now;
    if (bench.done !== null && bench.columns === null && document.querySelector('.result-card .column-chips .chip')) bench.columns = now;
  };
  new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  const button = document.getElementById('run');
  bench.start = performance.now();
  button.click();
  return true;`;

let driver = null;
try {
  for (const sub of ['config', 'data', 'cache']) mkdirSync(join(home, sub));
  driver = await startApp({
    GSETTINGS_BACKEND: 'memory', LANG: 'fr_FR.UTF-8', LC_ALL: '', LANGUAGE: '',
    XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
  });
  await driver.cmd('POST', '/timeouts', { script: LONG, pageLoad: 10000 });

  const opened = Date.now();
  await click(driver, '#open-files');
  await answerOpen(text('fr', 'import.openTitle'), file);
  const name = basename(file);
  await driver.waitFor(
    `return [...document.querySelectorAll('.doc-card .doc-name strong')].some((e) => e.textContent === ${JSON.stringify(name)});`,
    { what: `${name} in the list`, timeoutMs: LONG },
  );
  const openSeconds = (Date.now() - opened) / 1000;
  await click(driver, '#continue');
  await driver.waitFor("return !!document.querySelector('.columns-step') && !!document.querySelector('.preview-table')",
    { what: 'the preview', timeoutMs: LONG });
  for (const column of [1, 2, 3]) await setMode(driver, `col-${column}`, 'numbering');
  await driver.waitFor("const b = document.getElementById('run'); return !!b && !b.disabled", { what: 'the run button' });

  const clicked = process.hrtime.bigint();
  // Stalls of the machine itself, seen by this process's own timer.
  const hostGaps = [];
  let hostTick = process.hrtime.bigint();
  const hostTimer = setInterval(() => {
    const now = process.hrtime.bigint();
    const ms = Number(now - hostTick) / 1e6;
    if (ms > 100) hostGaps.push([+(Number(hostTick - clicked) / 1e9).toFixed(2), Math.round(ms)]);
    hostTick = now;
  }, 10);
  await driver.execute(WATCH);
  const answers = [];
  const slow = [];  // [seconds after the click, ms] of the answers over 100 ms
  for (;;) {
    const sent = process.hrtime.bigint();
    const state = await driver.execute('return window.__bench.columns !== null;');
    const ms = Number(process.hrtime.bigint() - sent) / 1e6;
    answers.push(ms);
    if (ms > 100) slow.push([+(Number(sent - clicked) / 1e9).toFixed(2), Math.round(ms)]);
    if (state) break;
    await delay(20);
  }
  clearInterval(hostTimer);
  const stamps = await driver.execute('return window.__bench;');
  const since = (t) => (t === null ? null : (t - stamps.start) / 1000);
  const sorted = [...answers].sort((a, b) => a - b);
  console.log(JSON.stringify({
    openSeconds,
    firstProgressSeconds: since(stamps.firstMove),
    runSeconds: since(stamps.done),
    columnsSeconds: since(stamps.columns),
    longestAnswerMs: sorted.at(-1),
    medianAnswerMs: sorted[Math.floor(sorted.length / 2)],
    answers: answers.length,
    slow,
    pageGaps: stamps.gaps,
    hostGaps,
  }));
} catch (error) {
  console.error(String(error?.message ?? error));
  process.exitCode = 1;
} finally {
  await stopApp(driver);
  rmSync(home, { recursive: true, force: true });
}
