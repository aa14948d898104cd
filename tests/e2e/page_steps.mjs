// The steps a user takes in the real window, shared by the path tests: the
// test build started under WebKitWebDriver with its folders in a scratch home,
// clicks and typing through the page's DOM, the native GTK file dialogs
// answered through xdotool, the clipboard read back with xclip, screenshots.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { Driver } from './webdriver.mjs';
import { hasXdotool, pause, xdotool } from './x11.mjs';
import { text, pluralText } from '../page/texts.mjs';

export { text, pluralText, pause, xdotool };

export const TEST_SHELL = process.env.VELISK_TEST_SHELL;
// Where the pictures of the main moments go, when set.
const SCREENSHOTS = process.env.VELISK_SCREENSHOTS;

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

// The program's settings and folders under `home`, in French.
function appEnv(home) {
  return {
    GSETTINGS_BACKEND: 'memory',
    LC_ALL: '',
    LC_MESSAGES: '',
    LANGUAGE: '',
    LANG: 'fr_FR.UTF-8',
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
  };
}

const drivers = new Set();
process.on('exit', () => {
  for (const driver of drivers) driver.kill();
});

// Resolves once the page shows its top bar and has answered its boot's calls.
export async function startApp(env) {
  const driver = await Driver.start({ env });
  drivers.add(driver);
  await driver.newSession(TEST_SHELL, ['--automation']);
  await driver.cmd('POST', '/timeouts', { script: 20000, pageLoad: 10000 });
  await driver.waitFor("return !!document.getElementById('table-chip')", { what: 'the page' });
  // The boot's own calls are answered before this later one.
  await invoke(driver, 'table_info', {});
  return driver;
}

export async function stopApp(driver) {
  if (!driver) return;
  try {
    await driver.endSession();
  } catch {
    // the program may already be gone
  } finally {
    driver.kill();
    drivers.delete(driver);
  }
}

// One path test file's place: a scratch home (`files` for the test's own
// files, `env` for the program), the program started before the tests unless
// `start` is false, stopped and the home removed after them. `skip` tells why
// the tests cannot run here; `driver` is the running program.
export function pathSession(prefix, { start = true, env = {} } = {}) {
  const home = mkdtempSync(join(tmpdir(), `velisk-${prefix}-`));
  const files = join(home, 'files');
  mkdirSync(files);
  const session = { skip: skipReason(), files, env: { ...appEnv(home), ...env }, driver: null };
  if (start) {
    before(async () => {
      if (!session.skip) session.driver = await startApp(session.env);
    });
  }
  after(async () => {
    await stopApp(session.driver);
    session.driver = null;
    rmSync(home, { recursive: true, force: true });
  });
  return session;
}

// A core command asked from the page; gives { ok, value } or { ok, error }.
export function invoke(driver, cmd, args) {
  return driver.executeAsync(
    `const [cmd, args, done] = arguments;
     window.__velisk.invoke(cmd, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error }));`,
    [cmd, args],
  );
}

// Clicks the first element of `selector` (whose text holds `withText`, when
// given), once it is there and enabled.
export function click(driver, selector, withText = null) {
  return driver.waitFor(
    `const [selector, withText] = [${JSON.stringify(selector)}, ${JSON.stringify(withText)}];
     const el = [...document.querySelectorAll(selector)]
       .find((e) => withText === null || e.textContent.includes(withText));
     if (!el || el.disabled) return false;
     el.scrollIntoView({ block: 'center' });
     el.click();
     return true;`,
    { what: `${selector}${withText ? ` "${withText}"` : ''} to click` },
  );
}

// Sets a select's, an input's or a checkbox's value as typing or choosing
// would, with the events they bring.
export function setValue(driver, selector, value) {
  return driver.waitFor(
    `const [selector, value] = [${JSON.stringify(selector)}, ${JSON.stringify(value)}];
     const el = document.querySelector(selector);
     if (!el) return false;
     el.focus();
     if (el.type === 'checkbox') {
       if (el.checked !== value) el.click();
       return true;
     }
     el.value = value;
     el.dispatchEvent(new Event('input', { bubbles: true }));
     el.dispatchEvent(new Event('change', { bubbles: true }));
     return true;`,
    { what: `${selector} to set` },
  );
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
    const toasts = await toastTexts(driver).catch(() => []);
    error.message += ` (toasts: ${JSON.stringify(toasts)})`;
    throw error;
  }
}

// Waits for an element of `selector` whose text holds `part`; gives that text.
export function waitText(driver, selector, part, timeoutMs = 15000) {
  return driver.waitFor(
    `return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent)
       .find((t) => t.includes(${JSON.stringify(part)})) ?? null;`,
    { what: `"${part}" in ${selector}`, timeoutMs },
  );
}

export const toastTexts = (driver) => textsOf(driver, '#toasts .toast-text');

// Waits for a toast whose text holds `part`; gives the texts of the toasts.
export function waitToast(driver, part, timeoutMs = 15000) {
  return driver.waitFor(
    `const texts = [...document.querySelectorAll('#toasts .toast-text')].map((t) => t.textContent);
     return texts.some((t) => t.includes(${JSON.stringify(part)})) && texts;`,
    { what: `a toast with "${part}"`, timeoutMs },
  );
}

// Removes every toast, so that the next ones are told apart.
export const clearToasts = (driver) => driver.execute("document.getElementById('toasts')?.replaceChildren();");

// A picture of a main moment, `<name>.png` in $VELISK_SCREENSHOTS (nothing
// when it is not set): the page through the driver when one is given (X does
// not see the web view's drawing), else the whole screen (the native menus and
// dialogs). A missing picture fails nothing.
export async function screenshot(driver, name) {
  if (!SCREENSHOTS) return;
  const file = join(SCREENSHOTS, `${name}.png`);
  try {
    mkdirSync(SCREENSHOTS, { recursive: true });
    if (driver) {
      // Two frames, so that the picture holds the last change.
      await driver.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(1)));');
      await pause(300);
      writeFileSync(file, Buffer.from(await driver.cmd('GET', '/screenshot'), 'base64'));
    } else {
      execFileSync('import', ['-window', 'root', file], { timeout: 10000 });
    }
  } catch {
    // the path goes on without it
  }
}

function visibleWindows(name) {
  try {
    return xdotool('search', '--onlyvisible', '--name', name).trim().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool answers 1 when it finds none
  }
}

const escapeTitle = (title) => `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;

// Puts `value` on the clipboard from a helper process and pastes it: typed
// keys get lost under Xvfb, pasted text does not.
async function pasteText(value) {
  const clip = spawn('xclip', ['-selection', 'clipboard', '-loops', '1'], { stdio: ['pipe', 'ignore', 'ignore'] });
  clip.stdin.end(value);
  await pause(300);
  xdotool('key', 'ctrl+v');
  await pause(300);
  clip.kill();
}

// Waits for the GTK file dialog titled `title` and gives its window, the
// pointer in it (no window manager: the keys follow the pointer).
async function dialogWindow(title) {
  // The page's request has left before xdotool blocks this process's loop.
  await pause(400);
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', escapeTitle(title)).trim().split('\n')[0];
  xdotool('mousemove', '--window', id, 40, 40);
  await pause(300);
  return id;
}

// Presses Return until the dialog is gone: the location entry's completion
// may take the first ones.
async function returnUntilClosed(id) {
  for (let attempt = 0; attempt < 6; attempt++) {
    await pause(500);
    if (!visibleWindows('.').includes(id)) return;
    xdotool('key', 'Return');
    await pause(700);
    if (!visibleWindows('.').includes(id)) return;
  }
  assert.fail('the file dialog did not close');
}

// Open dialog: one path typed in the location entry. Call it once the page
// has asked for the dialog; it returns when the dialog is gone.
export async function answerOpen(title, path) {
  const id = await dialogWindow(title);
  xdotool('key', 'ctrl+l');
  await pause(200);
  await pasteText(path);
  await returnUntilClosed(id);
}

// Open dialog with several files: into their folder, then every file of the
// list chosen (a click in the list's empty part gives it the keys) and opened.
export async function answerOpenAll(title, folder, beforeOpen = async () => {}) {
  const id = await dialogWindow(title);
  xdotool('key', 'ctrl+l');
  await pause(200);
  await pasteText(`${folder}/`);
  await pause(600);
  xdotool('key', 'Return');
  await pause(900);
  xdotool('mousemove', '--window', id, 600, 400);
  xdotool('click', '1');
  await pause(400);
  xdotool('key', 'ctrl+a');
  await pause(300);
  await beforeOpen();
  await returnUntilClosed(id);
}

// Save dialog: the name entry has the focus; a full path in it is taken whole.
export async function answerSave(title, path) {
  const id = await dialogWindow(title);
  xdotool('key', 'ctrl+a');
  await pause(200);
  await pasteText(path);
  await returnUntilClosed(id);
}

// Folder dialog: into the folder by its path, then the dialog's accept button
// (bottom right; Return in the location entry only opens the folder).
export async function answerFolder(title, folder) {
  const id = await dialogWindow(title);
  // Out of "Recent", where a typed folder is not taken.
  xdotool('key', 'alt+Home');
  await pause(500);
  xdotool('key', 'ctrl+l');
  await pause(200);
  await pasteText(folder);
  await pause(900);
  const geometry = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', id).trim().split('\n').map((line) => line.split('=')),
  );
  for (let attempt = 0; attempt < 5 && visibleWindows('.').includes(id); attempt++) {
    xdotool('mousemove', '--window', id, Number(geometry.WIDTH) - 50, Number(geometry.HEIGHT) - 24);
    xdotool('click', '1');
    await pause(800);
  }
  assert.ok(!visibleWindows('.').includes(id), 'the folder dialog did not close');
}

// Reads the clipboard as `target` (bytes).
export function readClipboard(target) {
  const args = ['-selection', 'clipboard', '-o'];
  if (target) args.push('-t', target);
  return execFileSync('xclip', args, { timeout: 10000 });
}

// No window manager under Xvfb: the keys go to the window under the pointer.
export async function pointIntoWindow(x = 600, y = 400) {
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', '^Velisk$').trim().split('\n')[0];
  xdotool('mousemove', '--window', id, x, y);
  xdotool('windowfocus', id);
  await pause(300);
}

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

// Opens `path` through the import step's button and the native dialog; waits
// until the document is in the list.
export async function openThroughDialog(driver, path) {
  const name = path.split('/').at(-1);
  await click(driver, '#open-files');
  await answerOpen(text('fr', 'import.openTitle'), path);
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

// Step 2 of the active document, its preview (or JSON fields) shown.
export async function toColumns(driver) {
  await click(driver, '#continue');
  await driver.waitFor(
    "return !!document.querySelector('.columns-step') && !!document.querySelector('.preview-card, .json-card, .preview-table, .json-table')",
    { what: 'the preview of step 2' },
  );
}

// The mode of a column (`col-<n>`) or a JSON field (`field-<n>`).
export async function setMode(driver, idBase, option) {
  await setValue(driver, `#${idBase}-mode`, option);
  await driver.waitFor(`return document.querySelector('#${idBase}-mode')?.value === ${JSON.stringify(option)}`, {
    what: `mode ${option} on ${idBase}`,
  });
}

// Runs through `button` and waits for step 3 with `count` result cards, the
// run over.
export async function run(driver, count = 1, button = '#run') {
  await click(driver, button);
  await driver.waitFor(
    `return !document.querySelector('.progress-card') && document.querySelectorAll('.result-card').length === ${count}
       && !!document.querySelector('.result-card .result-preview')`,
    { what: `${count} result card(s)`, timeoutMs: 30000 },
  );
}

// Saves the first result through its button and the save dialog; gives the
// toasts' texts.
export async function saveResultThroughDialog(driver, path) {
  await click(driver, '.result-card .retrieve-actions button.primary');
  await answerSave(text('fr', 'export.saveTitle'), path);
  // "Fichier enregistré (…)": the part before the encoding.
  return waitToast(driver, text('fr', 'export.saved', { encoding: '' }).split(' (')[0]);
}
