// The steps a user takes in the real window, shared by the path tests: the
// test build started under WebKitWebDriver with its folders in a scratch home,
// clicks and typing through the page's DOM, the native GTK file dialogs
// answered through xdotool, the clipboard read back with xclip, screenshots.
// Each step waits for the state it needs (a window shown or gone, a pasted text
// handed over, a file written), never for a fixed time.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before } from 'node:test';

import { Driver } from './webdriver.mjs';
import {
  hasXdotool, xdotool, waitUntil, visibleWindows, waitForWindow, waitWindowGone, pointInto, geometryOf, windowPid,
} from './x11.mjs';
import { hasAtspi, readAccessible, sessionBus as startSessionBus } from './atspi_menu.mjs';
import { text, pluralText } from '../page/texts.mjs';

export { text, pluralText, xdotool, waitUntil };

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
    drivers.delete(driver);
    await driver.stop();
  }
}

// Whether the process `pid` has ended (gone, or dead and not yet reaped).
export function ended(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

// Closes the program's window as a user would and waits until the program has
// ended: what it writes on its way out is on disk then.
export async function closeApp(driver) {
  const pid = windowPid(await mainWindow());
  await driver.cmd('DELETE', '/window').catch(() => {});
  await waitUntil(() => ended(pid), { what: 'the program to end' });
  await stopApp(driver);
}

// One path test file's place: a scratch home (`files` for the test's own
// files, `env` for the program), the program started before the tests unless
// `start` is false, stopped and the home removed after them. `skip` tells why
// the tests cannot run here; `driver` is the running program. With `bus`, the
// program and the test share a session bus of their own (`busEnv`), through
// which the accessibility tree is read.
export function pathSession(prefix, { start = true, env = {}, bus = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), `velisk-${prefix}-`));
  const files = join(home, 'files');
  mkdirSync(files);
  let skip = skipReason();
  if (!skip && bus && !hasAtspi()) skip = 'needs AT-SPI (python3-gi, gir1.2-atspi-2.0, dbus-daemon)';
  const sessionBus = !skip && bus ? startSessionBus() : null;
  const session = {
    skip, files, env: { ...appEnv(home), ...sessionBus?.env, ...env }, busEnv: sessionBus?.env ?? null, driver: null,
  };
  if (start) {
    before(async () => {
      if (!session.skip) session.driver = await startApp(session.env);
    });
  }
  after(async () => {
    await stopApp(session.driver);
    session.driver = null;
    sessionBus?.stop();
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
      writeFileSync(file, Buffer.from(await driver.cmd('GET', '/screenshot'), 'base64'));
    } else {
      execFileSync('import', ['-window', 'root', file], { timeout: 10000 });
    }
  } catch {
    // the path goes on without it
  }
}

const escapeTitle = (title) => `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;

// Puts `value` on the clipboard from a helper process and pastes it: typed
// keys get lost under Xvfb, pasted text does not. Resolves once the text has
// been handed over to the window that asked for it.
async function pasteText(value) {
  // Two transfers: one to see that the helper owns the clipboard, one for the
  // paste; then it ends.
  const clip = spawn('xclip', ['-selection', 'clipboard', '-loops', '2', '-quiet'], { stdio: ['pipe', 'ignore', 'ignore'] });
  let done = false;
  clip.on('exit', () => { done = true; });
  clip.stdin.end(value);
  try {
    await waitUntil(() => {
      try {
        return execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'UTF8_STRING'], {
          encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'ignore'],
        }) === value;
      } catch {
        return false; // nobody owns it yet
      }
    }, { what: 'the text on the clipboard' });
    xdotool('key', 'ctrl+v');
    try {
      await waitUntil(() => done, { what: 'the pasted text handed over' });
    } catch (error) {
      // Which window had the keys tells most failures.
      const focus = xdotool('getwindowfocus', '-f').trim();
      let name = '';
      try { name = xdotool('getwindowname', focus).trim(); } catch { /* gone */ }
      error.message += ` (focus: ${focus} ${JSON.stringify(name)})`;
      throw error;
    }
  } finally {
    clip.kill();
  }
}

// Waits for the GTK file dialog titled `title` and gives its window, the
// pointer in it (no window manager: the keys follow the pointer).
async function dialogWindow(title) {
  const id = await waitForWindow(escapeTitle(title), `the dialog "${title}"`);
  await pointInto(id, 40, 40);
  return id;
}

// Does `act` until the dialog is gone: the location entry's completion may take
// the first Return, and a folder dialog's first click may only open the folder.
async function actUntilClosed(id, act) {
  for (let attempt = 0; attempt < 6; attempt++) {
    act();
    try {
      await waitWindowGone(id, 'the file dialog to close', 2000);
      return;
    } catch {
      // still open: again
    }
  }
  assert.fail('the file dialog did not close');
}

const returnUntilClosed = (id) => actUntilClosed(id, () => xdotool('key', 'Return'));

// Open dialog: one path typed in the location entry. Call it once the page
// has asked for the dialog; it returns when the dialog is gone.
export async function answerOpen(title, path) {
  const id = await dialogWindow(title);
  xdotool('key', 'ctrl+l');
  await pasteText(path);
  await returnUntilClosed(id);
}

// An open dialog as the accessibility tree shows it: the names its file list
// shows, each with whether it is selected, and the folders of its path bar.
async function dialogState(busEnv, title) {
  const nodes = await readAccessible(busEnv, title).catch(() => []);
  return {
    files: nodes.filter((n) => n.role === 'table cell' && n.name).map((n) => [n.name, n.states.includes('selected')]),
    folders: nodes.filter((n) => n.role === 'toggle button' && n.states.includes('showing')).map((n) => n.name),
  };
}

// Open dialog with several files: into their folder, then every file of the
// list chosen (a click in the list's empty part gives it the keys) and opened.
// `names` are the files the folder holds; the dialog's list is read through
// the accessibility bus `busEnv`.
export async function answerOpenAll(busEnv, title, folder, names, beforeOpen = async () => {}) {
  const id = await dialogWindow(title);
  xdotool('key', 'ctrl+l');
  await pasteText(`${folder}/`);
  // Return goes into the folder, unless the location entry's completion takes
  // it: then again, but only then (in the folder, Return opens a file).
  const inFolder = async () => (await dialogState(busEnv, title)).folders.includes(basename(folder));
  for (let attempt = 0; !(await inFolder()); attempt++) {
    assert.ok(attempt < 5, `the dialog did not go into ${folder}`);
    xdotool('key', 'Return');
    await waitUntil(inFolder, { what: `the dialog in ${folder}`, timeoutMs: 3000 }).catch(() => {});
  }
  const shown = (files) => names.every((name) => files.some(([listed]) => listed === name));
  await waitUntil(async () => shown((await dialogState(busEnv, title)).files), { what: `${names.join(', ')} listed` });
  const { WIDTH, HEIGHT } = geometryOf(id);
  await pointInto(id, Math.round(WIDTH * 0.7), Math.round(HEIGHT * 0.6));
  xdotool('click', '1');
  xdotool('key', 'ctrl+a');
  await waitUntil(async () => {
    const { files } = await dialogState(busEnv, title);
    return names.every((name) => files.some(([listed, selected]) => listed === name && selected));
  }, { what: `${names.join(', ')} selected` });
  await beforeOpen();
  await returnUntilClosed(id);
}

// Save dialog: the name entry has the focus; a full path in it is taken whole.
export async function answerSave(title, path) {
  const id = await dialogWindow(title);
  xdotool('key', 'ctrl+a');
  await pasteText(path);
  await returnUntilClosed(id);
}

// Folder dialog: the folder's path in the location entry, then the dialog's
// accept button (bottom right; Return in the location entry only opens the
// folder).
export async function answerFolder(title, folder) {
  const id = await dialogWindow(title);
  // Out of "Recent", where a typed folder is not taken, should the desktop show it.
  xdotool('key', 'alt+Home');
  xdotool('key', 'ctrl+l');
  await pasteText(folder);
  const { WIDTH, HEIGHT } = geometryOf(id);
  await pointInto(id, WIDTH - 50, HEIGHT - 24);
  await actUntilClosed(id, () => xdotool('click', '1'));
}

const STORAGE_READER = String.raw`
import json, sqlite3, sys
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
rows = db.execute('SELECT key, value FROM ItemTable').fetchall()
print(json.dumps({k: (bytes(v).decode('utf-16-le') if isinstance(v, (bytes, memoryview)) else v) for k, v in rows}))
`;

// Writes the desktop's list of recently used files into `dataHome` with
// another program's entries, one for each [uri, mime type]; gives its path.
export function seedRecentList(dataHome, entries) {
  const list = join(dataHome, 'recently-used.xbel');
  const now = new Date().toISOString();
  const entry = ([uri, mime]) => `
  <bookmark href="${uri}" added="${now}" modified="${now}" visited="${now}">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="${mime}"/>
        <bookmark:applications>
          <bookmark:application name="autre" exec="&apos;autre %u&apos;" modified="${now}" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>`;
  mkdirSync(dataHome, { recursive: true });
  writeFileSync(list, `<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>${entries.map(entry).join('')}
</xbel>`);
  return list;
}

// The page's local storage as WebKit has written it into the data folder
// `dataHome`; nothing yet gives {}.
export function storedItems(dataHome) {
  const folder = join(dataHome, 'fr.veilmaskwright', 'localstorage');
  const items = {};
  try {
    for (const name of readdirSync(folder).filter((n) => n.endsWith('.localstorage'))) {
      const out = execFileSync('/usr/bin/python3', ['-c', STORAGE_READER, join(folder, name)], {
        encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'ignore'],
      });
      Object.assign(items, JSON.parse(out));
    }
  } catch {
    // not written yet
  }
  return items;
}

// WebKit writes the page's storage to disk on a timer of its own: waits until
// everything the page holds in it is there, and what it removed is gone.
export async function storageWritten(driver, dataHome) {
  const held = await driver.execute('return Object.fromEntries(Object.entries(localStorage))');
  await waitUntil(() => {
    const stored = storedItems(dataHome);
    return Object.entries(held).every(([key, value]) => stored[key] === value)
      && Object.keys(stored).every((key) => key in held);
  }, { what: `the page's storage on disk (${JSON.stringify(held)})` });
  return held;
}

// Reads the clipboard as `target` (bytes).
export function readClipboard(target) {
  const args = ['-selection', 'clipboard', '-o'];
  if (target) args.push('-t', target);
  return execFileSync('xclip', args, { timeout: 10000 });
}

// No window manager under Xvfb: the keys go to the window under the pointer.
export async function pointIntoWindow(x = 600, y = 400) {
  await pointInto(await mainWindow(), x, y);
}

// The program's main window. Its menus, while open, are named as it is but
// are popups of a size of their own; the main window is the largest.
export async function mainWindow() {
  const ids = await waitUntil(() => visibleWindows('^Velisk$'), { what: 'the program\'s window' });
  const area = (id) => { const g = geometryOf(id); return g.WIDTH * g.HEIGHT; };
  return ids.reduce((best, id) => (area(id) > area(best) ? id : best));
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
  // A "saved" toast of an earlier save must not stand for this one.
  await clearToasts(driver);
  await click(driver, '.result-card .retrieve-actions button.primary');
  await answerSave(text('fr', 'export.saveTitle'), path);
  // "Fichier enregistré (…)": the part before the encoding.
  return waitToast(driver, text('fr', 'export.saved', { encoding: '' }).split(' (')[0]);
}
