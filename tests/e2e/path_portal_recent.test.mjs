// The dialogs run by the desktop's file-chooser portal (xdg-desktop-portal
// with its GTK backend, on a session bus of the test's own): the portal's
// process records every file it hands over in the desktop's list of recently
// used files, and none of the files opened or saved stays there, while the
// entries other programs made stay, one for a file opened here included.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import {
  pathSession, startApp, closeApp, text, xdotool, waitUntil, pointIntoWindow, mainWindow, answerOpen,
  toColumns, setMode, run, saveResultThroughDialog, screenshot, ended, seedRecentList,
} from './page_steps.mjs';
import { waitForWindow, windowPid } from './x11.mjs';

const PORTAL = '/usr/libexec/xdg-desktop-portal';
const PORTAL_GTK = '/usr/libexec/xdg-desktop-portal-gtk';
const PORTAL_NAMES = ['org.freedesktop.portal.Desktop', 'org.freedesktop.impl.portal.desktop.gtk', 'org.freedesktop.portal.Documents'];

const session = pathSession('portal', { start: false });
if (!session.skip && !(existsSync(PORTAL) && existsSync(PORTAL_GTK))) session.skip = 'needs xdg-desktop-portal and xdg-desktop-portal-gtk';
const home = dirname(session.files);
// The document portal, started along, mounts its folder in the runtime folder:
// kept apart from the scratch home, and removed once the portal is gone.
const runtime = mkdtempSync(join(tmpdir(), 'velisk-portal-run-'));

const known = join(session.files, 'connu.csv');
const sample = join(session.files, 'sample.csv');
const saved = join(session.files, 'sample pseudonymisé.csv');
writeFileSync(known, 'nom;ville\nAnne Martin;Lyon\n');
writeFileSync(sample, 'nom;ville\nBruno Pétrel;Nice\n');
// As the desktop spells them in its list.
const uriOf = (path) => pathToFileURL(path).href;

// The desktop's list, with another program's entries: one for a file of its
// own, one for a file that is opened here later.
const OTHER_FILE = 'file:///home/someone/rapport.odt';
const recentList = seedRecentList(session.env.XDG_DATA_HOME, [[OTHER_FILE, 'text/plain'], [uriOf(known), 'text/plain']]);

// The list's entries: each file with the programs that recorded it.
function listed() {
  const entries = {};
  for (const [, href, body] of readFileSync(recentList, 'utf8').matchAll(/<bookmark href="([^"]*)"([\s\S]*?)<\/bookmark>/g))
    entries[href] = [...body.matchAll(/<bookmark:application name="([^"]*)"/g)].map((m) => m[1]);
  return entries;
}
// Which write of the list is on disk: each one is a new file renamed over the last.
const version = () => {
  const st = statSync(recentList);
  return `${st.ino}:${st.mtimeMs}`;
};

let bus = null;

function busCall(method, ...args) {
  return execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', `org.freedesktop.DBus.${method}`, ...args], { encoding: 'utf8', timeout: 10000, env: { ...process.env, ...bus.env } });
}

// The processes that own the portal's names on the bus.
function portalPids() {
  const pids = [];
  for (const name of PORTAL_NAMES) {
    try {
      pids.push(Number(busCall('GetConnectionUnixProcessID', name).match(/uint32 (\d+)/)[1]));
    } catch {
      // not started
    }
  }
  return pids;
}

const mounted = () => readFileSync('/proc/self/mountinfo', 'utf8').includes(runtime);

// Ends the bus: the portal's processes, started by it, end with it.
async function stopBus() {
  if (!bus) return;
  const pids = portalPids();
  try {
    process.kill(bus.pid, 'SIGTERM');
  } catch {
    // already gone
  }
  bus = null;
  await waitUntil(() => pids.every(ended) && !mounted(), { what: 'the portal to end' });
}

before(async () => {
  if (session.skip) return;
  // The bus starts the portal with its own environment: the test's folders,
  // and the desktop whose backend (GTK) the portal is to use.
  const busEnv = {
    ...process.env, ...session.env, HOME: home, XDG_RUNTIME_DIR: runtime, XDG_CURRENT_DESKTOP: 'GNOME', NO_AT_BRIDGE: '1',
  };
  const [address, pid] = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], {
    encoding: 'utf8', timeout: 10000, env: busEnv,
  }).trim().split('\n');
  bus = { pid: Number(pid), env: { DBUS_SESSION_BUS_ADDRESS: address } };
  Object.assign(session.env, bus.env, { GTK_USE_PORTAL: '1', NO_AT_BRIDGE: '1' });
  session.driver = await startApp(session.env);
});

after(async () => {
  await stopBus().catch(() => {});
  if (!mounted()) rmSync(runtime, { recursive: true, force: true });
});

// Ctrl+O, the file in the dialog, which the portal's process shows.
async function openWithCtrlO(driver, path) {
  const title = text('fr', 'import.openTitle');
  const appPid = windowPid(await mainWindow());
  await pointIntoWindow();
  xdotool('key', 'ctrl+o');
  const dialog = await waitForWindow(`^${title}$`, 'the open dialog');
  assert.notEqual(windowPid(dialog), appPid, 'the dialog is the portal\'s, not the program\'s own');
  await screenshot(null, 'portal-open-dialog');
  await answerOpen(title, path);
  const name = path.split('/').at(-1);
  await driver.waitFor(
    `return [...document.querySelectorAll('.doc-card .doc-name strong')].some((e) => e.textContent === ${JSON.stringify(name)});`,
    { what: `${name} in the list` },
  );
}

// The portal records `path` with a write of its own, after which the program
// takes it out with another: waits for a write after `since` that leaves it out.
async function recordedAndTakenOut(path, since) {
  const uri = uriOf(path);
  await waitUntil(() => version() !== since && !(uri in listed()), { what: `${uri} recorded and taken out again` });
  return version();
}

test('the files opened and saved through the portal\'s dialogs stay out of the recent files, whose other entries stay', { skip: session.skip }, async () => {
  const { driver } = session;
  const seeded = Object.keys(listed()).sort();
  assert.deepEqual(seeded, [OTHER_FILE, uriOf(known)].sort());

  // A file the list already named: the portal records it again, and its entry stays.
  await openWithCtrlO(driver, known);
  await waitUntil(() => listed()[uriOf(known)]?.includes('xdg-desktop-portal-gtk'), { what: 'the portal\'s record of connu.csv' });
  let last = version();

  // A result saved, then another file opened: each recorded, then taken out.
  await toColumns(driver);
  await setMode(driver, 'col-0', 'numbering');
  await run(driver);
  await saveResultThroughDialog(driver, saved);
  assert.ok(existsSync(saved));
  last = await recordedAndTakenOut(saved, last);

  await openWithCtrlO(driver, sample);
  await recordedAndTakenOut(sample, last);
  assert.deepEqual(Object.keys(listed()).sort(), seeded);

  // Once the program and the portal are gone, nothing more comes.
  await closeApp(driver);
  session.driver = null;
  await stopBus();
  assert.deepEqual(Object.keys(listed()).sort(), seeded);
  assert.deepEqual(listed()[OTHER_FILE], ['autre']);
});
