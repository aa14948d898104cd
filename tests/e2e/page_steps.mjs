// The steps a user takes in the real window, shared by the path tests: the
// program started under WebKitWebDriver with its folders in a scratch place,
// clicks and typing on the page, the native GTK file dialogs answered through
// xdotool, the clipboard read back with xclip, screenshots.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Driver } from './webdriver.mjs';
import { hasXdotool, pause, xdotool } from './x11.mjs';
import { text, pluralText } from '../page/texts.mjs';

export { text, pluralText, pause };

export const TEST_SHELL = process.env.VELISK_TEST_SHELL;

function hasProgram(name) {
  try {
    execFileSync('which', [name], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Why a path test cannot run here, or false.
export function skipReason() {
  if (!TEST_SHELL) return 'VELISK_TEST_SHELL is not set';
  if (!hasXdotool()) return 'needs xdotool';
  if (!hasProgram('xclip')) return 'needs xclip';
  return false;
}

// A scratch folder for the test's own files, removed when the process ends.
export function scratch(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Starts the program in French, with its settings and folders in a scratch
// place; resolves once the page shows its top bar.
export async function startApp() {
  const home = scratch('velisk-path-');
  const env = {
    GSETTINGS_BACKEND: 'memory',
    LC_ALL: '',
    LC_MESSAGES: '',
    LANGUAGE: '',
    LANG: 'fr_FR.UTF-8',
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
  };
  const driver = await Driver.start({ env });
  process.on('exit', () => driver.kill());
  await driver.newSession(TEST_SHELL, ['--automation']);
  await driver.cmd('POST', '/timeouts', { script: 20000, pageLoad: 10000 });
  await driver.waitFor("return !!document.getElementById('table-chip')", { what: 'the page' });
  return driver;
}

export async function stopApp(driver) {
  try {
    await driver?.endSession();
  } catch {
    // the program may already be gone
  } finally {
    driver?.kill();
  }
}

// Clicks the element the selector finds (the first whose text contains
// `withText`, when given); fails when there is none or it is disabled.
export async function click(driver, selector, withText) {
  const outcome = await driver.execute(
    `const [selector, withText] = arguments;
     const all = [...document.querySelectorAll(selector)];
     const el = withText == null ? all[0] : all.find((e) => e.textContent.includes(withText));
     if (!el) return 'missing';
     if (el.disabled) return 'disabled';
     el.scrollIntoView({ block: 'center' });
     el.click();
     return 'ok';`,
    [selector, withText ?? null],
  );
  assert.equal(outcome, 'ok', `click ${selector} ${withText ?? ''}`);
}

// Sets a select's or an input's value as typing or choosing would.
export async function setValue(driver, selector, value) {
  const outcome = await driver.execute(
    `const [selector, value] = arguments;
     const el = document.querySelector(selector);
     if (!el) return 'missing';
     el.focus();
     if (el.type === 'checkbox') { if (el.checked !== value) el.click(); return 'ok'; }
     el.value = value;
     el.dispatchEvent(new Event('input', { bubbles: true }));
     el.dispatchEvent(new Event('change', { bubbles: true }));
     return 'ok';`,
    [selector, value],
  );
  assert.equal(outcome, 'ok', `set ${selector}`);
}

export const textOf = (driver, selector) =>
  driver.execute('const el = document.querySelector(arguments[0]); return el ? el.textContent : null;', [selector]);

export const textsOf = (driver, selector) =>
  driver.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);', [selector]);

// Waits for an element the selector finds; gives its text.
export async function waitFor(driver, selector, what = selector, timeoutMs = 15000) {
  try {
    return await driver.waitFor(
      `const el = document.querySelector(${JSON.stringify(selector)}); return el ? el.textContent || ' ' : null;`,
      { what, timeoutMs },
    );
  } catch (error) {
    // What the page said meanwhile tells most failures.
    const toasts = await textsOf(driver, '.toast').catch(() => []);
    error.message += ` (toasts: ${JSON.stringify(toasts)})`;
    throw error;
  }
}

// Waits for a toast whose text contains `part`; gives the texts of the toasts.
export function waitToast(driver, part, timeoutMs = 15000) {
  return driver.waitFor(
    `const texts = [...document.querySelectorAll('.toast')].map((t) => t.textContent);
     return texts.some((t) => t.includes(${JSON.stringify(part)})) && texts;`,
    { what: `a toast with "${part}"`, timeoutMs },
  );
}

function dialogWindow(title) {
  return xdotool('search', '--sync', '--onlyvisible', '--name', `^${title}$`).trim().split('\n')[0];
}

function dialogOpen(title) {
  try {
    return xdotool('search', '--onlyvisible', '--name', `^${title}$`).trim() !== '';
  } catch {
    return false;
  }
}

// Puts `value` on the clipboard from xclip, for a paste into a GTK entry
// (typed text loses keys under Xvfb).
async function pasteFromClipboard(value) {
  const clip = spawn('xclip', ['-selection', 'clipboard', '-loops', '1'], { stdio: ['pipe', 'ignore', 'ignore'] });
  clip.stdin.end(value);
  await pause(300);
  xdotool('key', 'ctrl+v');
  await pause(300);
  clip.kill();
}

// Answers the native file dialog titled `title` with `path`: an open dialog
// through its location entry, a save dialog through its name entry (a whole
// path there chooses the folder too). Call it once the page has asked for the
// dialog; it returns when the dialog is gone.
export async function answerFileDialog(title, path, { save = false } = {}) {
  await pause(300);
  const id = dialogWindow(title);
  // No window manager under Xvfb: keyboard focus follows the pointer.
  xdotool('mousemove', '--window', id, 60, 60);
  await pause(400);
  xdotool('key', save ? 'ctrl+a' : 'ctrl+l');
  await pause(200);
  await pasteFromClipboard(path);
  // The location entry completes what it is given; a Return during that is
  // taken by the completion, so press it again until the dialog goes.
  for (let attempt = 0; attempt < 6 && dialogOpen(title); attempt++) {
    await pause(500);
    xdotool('key', 'Return');
    await pause(800);
  }
  assert.equal(dialogOpen(title), false, `the dialog "${title}" is still open`);
}

// The page's own modal (a password, a paste, a confirmation): fills nothing,
// just waits for it.
export const waitModal = (driver) => waitFor(driver, '.modal', 'a dialog of the page');

// The password dialog of the page: types the password (twice when it asks for
// a confirmation) and presses its OK button.
export async function answerPassword(driver, password) {
  await waitFor(driver, '.password-input', 'the password dialog');
  const outcome = await driver.execute(
    `const inputs = [...document.querySelectorAll('.password-input')];
     for (const input of inputs) {
       input.focus();
       input.value = arguments[0];
       input.dispatchEvent(new Event('input', { bubbles: true }));
     }
     const ok = [...document.querySelectorAll('.modal button')].find((b) => b.classList.contains('primary'));
     if (!ok) return 'no button';
     ok.click();
     return 'ok';`,
    [password],
  );
  assert.equal(outcome, 'ok');
}

// Reads the clipboard as `target` (bytes).
export const xclipRead = (target) =>
  execFileSync('xclip', ['-selection', 'clipboard', '-o', ...(target ? ['-t', target] : [])], { timeout: 10000 });

// The window as the user sees it, saved as a PNG in /tmp.
export async function screenshot(driver, name) {
  // Two frames let the last change reach the screen: the driver's capture
  // otherwise may show the frame before it.
  await driver.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  const data = await driver.cmd('GET', '/screenshot');
  const file = join(tmpdir(), `${name}.png`);
  writeFileSync(file, Buffer.from(data, 'base64'));
  return file;
}

// Opens `path` through the import step's button and the native dialog; waits
// until the document is in the list.
export async function openThroughDialog(driver, path) {
  const name = path.split('/').at(-1);
  await click(driver, '#open-files');
  await answerFileDialog(text('fr', 'import.openTitle'), path);
  await driver.waitFor(
    `return [...document.querySelectorAll('.doc-card .doc-name strong')].some((e) => e.textContent === ${JSON.stringify(name)});`,
    { what: `${name} in the list` },
  );
}

// Pastes `value` through the paste dialog of the import step.
export async function pasteThroughDialog(driver, value) {
  await click(driver, '#paste-text-btn');
  await waitFor(driver, '#paste-text', 'the paste dialog');
  await setValue(driver, '#paste-text', value);
  await click(driver, '.modal button.primary');
  await driver.waitFor("return !document.querySelector('#paste-text') && document.querySelectorAll('.doc-card').length > 0", {
    what: 'the pasted document',
  });
}

// Step 2 with its preview shown.
export async function toColumns(driver) {
  await click(driver, '#continue');
  await waitFor(driver, '.preview-card, .json-card', 'the preview');
}

// Chooses the mode of column `index` of the preview.
export async function setColumnMode(driver, index, option) {
  await setValue(driver, `#col-${index}-mode`, option);
  await driver.waitFor(`return document.querySelector('#col-${index}-mode')?.value === ${JSON.stringify(option)}`, {
    what: `mode ${option} on column ${index}`,
  });
}

// Runs the active document and waits for its result card.
export async function run(driver) {
  await click(driver, '#run');
  await driver.waitFor("return !document.querySelector('.progress-card') && !!document.querySelector('.result-card .result-preview')", {
    what: 'the result card',
    timeoutMs: 30000,
  });
}

// Saves the first result through its button and the save dialog; gives the
// toasts' texts.
export async function saveResultThroughDialog(driver, path) {
  await click(driver, '.result-card .retrieve-actions button.primary');
  await answerFileDialog(text('fr', 'export.saveTitle'), path, { save: true });
  // "Fichier enregistré (…)": the part before the encoding.
  return waitToast(driver, text('fr', 'export.saved', { encoding: '' }).split(' (')[0]);
}
