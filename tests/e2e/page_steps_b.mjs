// Steps of the user's paths in the real window: the test build started under
// WebKitWebDriver in a scratch home, clicks and reads through the page's DOM,
// the native GTK file dialogs answered with xdotool, the clipboard read with xclip.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Driver } from './webdriver.mjs';
import { hasXdotool, pause, xdotool } from './x11.mjs';

export const TEST_SHELL = process.env.VELISK_TEST_SHELL;
export const needs = (!TEST_SHELL && 'VELISK_TEST_SHELL is not set') || (!hasXdotool() && 'needs xdotool');

// A scratch home for the program's own folders, and one for the test's files.
export function scratch(prefix) {
  const home = mkdtempSync(join(tmpdir(), `velisk-${prefix}-`));
  const files = join(home, 'files');
  mkdirSync(files);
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
  return { home, files, env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

const drivers = new Set();
process.on('exit', () => {
  for (const driver of drivers) driver.kill();
});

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
    // the session may already be gone
  } finally {
    driver.kill();
    drivers.delete(driver);
  }
}

export function invoke(driver, cmd, args) {
  return driver.executeAsync(
    `const [cmd, args, done] = arguments;
     window.__velisk.invoke(cmd, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error }));`,
    [cmd, args],
  );
}

// Clicks the first element of `selector` (whose text holds `text`, when given).
export async function click(driver, selector, text = null) {
  const done = await driver.waitFor(
    `const [selector, text] = [${JSON.stringify(selector)}, ${JSON.stringify(text)}];
     const el = [...document.querySelectorAll(selector)]
       .find((e) => text === null || e.textContent.includes(text));
     if (!el || el.disabled) return false;
     el.scrollIntoView({ block: 'center' });
     el.click();
     return true;`,
    { what: `${selector}${text ? ` "${text}"` : ''} to click` },
  );
  return done;
}

// Sets a <select> or an input to `value` as the user would, with its event.
export async function choose(driver, selector, value, eventName = 'change') {
  await driver.waitFor(
    `const el = document.querySelector(${JSON.stringify(selector)});
     if (!el) return false;
     el.value = ${JSON.stringify(value)};
     el.dispatchEvent(new Event(${JSON.stringify(eventName)}, { bubbles: true }));
     return true;`,
    { what: `${selector} to set` },
  );
}

export function texts(driver, selector) {
  return driver.execute(`return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent);`);
}

export function waitText(driver, selector, text, timeoutMs = 15000) {
  return driver.waitFor(
    `return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent)
       .find((t) => t.includes(${JSON.stringify(text)})) ?? null;`,
    { what: `"${text}" in ${selector}`, timeoutMs },
  );
}

export const toastTexts = (driver) => texts(driver, '#toasts .toast-text');

// Removes every toast, so that the next ones are told apart.
export const clearToasts = (driver) => driver.execute("document.getElementById('toasts')?.replaceChildren();");

// A picture in the temporary folder: the page through the driver when one is
// given (X does not see the web view's drawing), else the whole screen (the
// native menus and dialogs).
export async function screenshot(name, driver = null) {
  const file = join(tmpdir(), `${name}.png`);
  try {
    if (driver) {
      // Two frames, so that the picture holds the last change.
      await driver.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(1)));');
      await pause(300);
    }
    if (driver) writeFileSync(file, Buffer.from(await driver.cmd('GET', '/screenshot'), 'base64'));
    else execFileSync('import', ['-window', 'root', file], { timeout: 10000 });
  } catch {
    // a missing picture fails nothing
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

// Puts `text` on the clipboard from a helper process: typed keys get lost
// under Xvfb, pasted text does not.
async function pasteText(text) {
  const clip = spawn('xclip', ['-selection', 'clipboard', '-loops', '1'], { stdio: ['pipe', 'ignore', 'ignore'] });
  clip.stdin.end(text);
  await pause(300);
  xdotool('key', 'ctrl+v');
  await pause(200);
  clip.kill();
}

// Waits for the GTK file dialog titled `title` and gives its window, the
// pointer in it (no window manager: the keys follow the pointer).
export async function dialogWindow(title) {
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

// Open dialog: one path typed in the location entry.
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

export function readClipboard(target) {
  const args = ['-selection', 'clipboard', '-o'];
  if (target) args.push('-t', target);
  return execFileSync('xclip', args, { timeout: 10000 });
}

// Step 2 of the active document, its preview (or JSON fields) shown.
export async function waitForColumns(driver) {
  await driver.waitFor(
    "return !!document.querySelector('.columns-step') && !!(document.querySelector('.preview-table') || document.querySelector('.json-table'))",
    { what: 'the preview of step 2' },
  );
}

// The mode of a column (`col-<n>`) or a JSON field (`field-<n>`).
export async function setMode(driver, idBase, option) {
  await choose(driver, `#${idBase}-mode`, option);
  await driver.waitFor(`return document.querySelector('#${idBase}-mode')?.value === ${JSON.stringify(option)}`);
}

// Runs and waits for step 3 with `count` result cards, the run over.
export async function runAndWait(driver, count = 1, button = '#run') {
  await click(driver, button);
  await driver.waitFor(
    `return !document.querySelector('.progress-card') && document.querySelectorAll('.result-card').length === ${count}`,
    { what: `${count} result card(s)`, timeoutMs: 30000 },
  );
}

// The accessibility tree's view of the menu bar: a private session bus for the
// program and the reader, and AT-SPI read from Python. Null when the machine
// has no AT-SPI for Python.
const MENU_READER = String.raw`
import json, sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def items(node):
    out = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        role = child.get_role_name()
        if role in ('menu', 'menu item', 'check menu item', 'radio menu item'):
            entry = {'label': child.get_name()}
            if role == 'menu':
                entry['items'] = items(child)
            out.append(entry)
        elif role != 'separator':
            out.extend(items(child))
    return out

def find_bar(node, depth=0):
    if node.get_role_name() == 'menu bar':
        return node
    if depth > 12:
        return None
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found = find_bar(child, depth + 1)
            if found is not None:
                return found
    return None

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None:
        continue
    bar = find_bar(app)
    if bar is not None:
        print(json.dumps(items(bar)))
        sys.exit(0)
sys.exit(3)
`;

export function hasAtspi() {
  try {
    execFileSync('/usr/bin/python3', ['-c', "import gi; gi.require_version('Atspi', '2.0')"], { stdio: 'ignore' });
    execFileSync('dbus-daemon', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A session bus of the test's own; `stop()` ends it.
export function sessionBus() {
  const printed = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], {
    encoding: 'utf8', timeout: 10000,
  }).trim().split('\n');
  const [address, pid] = printed;
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: '0', GTK_A11Y: 'atk' },
    stop: () => {
      try {
        process.kill(Number(pid), 'SIGTERM');
      } catch {
        // already gone
      }
    },
  };
}

// The menus of the window, each with its label and its items' labels.
export function readMenuBar(busEnv) {
  const out = execFileSync('/usr/bin/python3', ['-c', MENU_READER], {
    encoding: 'utf8', timeout: 20000, env: { ...process.env, ...busEnv },
  });
  return JSON.parse(out);
}
