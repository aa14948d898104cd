// The real program in its window, driven by WebKitWebDriver: the test build of
// the shell (velisk-test-shell --automation), under Xvfb.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { Driver, freePort } from './webdriver.mjs';
import {
  hasXdotool, xdotool, waitUntil, visibleWindows, waitForWindow, pointInto, geometryOf, windowsOf, windowPid,
} from './x11.mjs';
import { answerOpen } from './page_steps.mjs';
import { pluralText } from '../page/texts.mjs';

const TEST_SHELL = process.env.VELISK_TEST_SHELL;
const PRODUCT = process.env.VELISK_PRODUCT;
const DRAG_SOURCE = process.env.VELISK_DRAG_SOURCE;
const PAGE = 'app://localhost/index.html';

// The program's own folders go to a scratch place, not to the user's.
const home = mkdtempSync(join(tmpdir(), 'velisk-e2e-'));
const env = {
  GSETTINGS_BACKEND: 'memory',
  // The page's language follows the web view's, which follows the locale.
  LC_ALL: '',
  LC_MESSAGES: '',
  LANGUAGE: '',
  LANG: 'fr_FR.UTF-8',
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'),
};
const drivers = [];
process.on('exit', () => {
  for (const driver of drivers) driver.kill();
  rmSync(home, { recursive: true, force: true });
});

async function startDriver() {
  const driver = await Driver.start({ env });
  drivers.push(driver);
  return driver;
}

// Calls a command from inside the page, through the page's bridge, and tells a
// resolved value from the raw rejection value.
function invokeInPage(driver, cmd, args) {
  return driver.executeAsync(
    `const [cmd, args, done] = arguments;
     window.__velisk.invoke(cmd, args).then(
       (value) => done({ ok: true, text: JSON.stringify(value) }),
       (error) => done({ ok: false, type: typeof error, error }));`,
    [cmd, args],
  );
}

// The same with arguments built in the page from `argsSource`, for values that
// cannot travel as JSON through the driver (JSON.rawJSON, say).
function invokeBuilt(driver, cmd, argsSource) {
  return driver.executeAsync(
    `const [cmd, done] = arguments;
     const args = ${argsSource};
     window.__velisk.invoke(cmd, args).then(
       (value) => done({ ok: true, text: JSON.stringify(value) }),
       (error) => done({ ok: false, type: typeof error, error }));`,
    [cmd],
  );
}

// The table chip's text for an empty table, in the page's French.
const EMPTY_TABLE = pluralText('fr', 'table.count', 0);

// Waits until the page has shown its top bar with the table chip, after a load;
// gives the chip's text.
async function pageReady(driver) {
  await driver.waitFor("return !!document.getElementById('table-chip')", { what: 'the table chip on the page' });
  // The boot's table_info is answered before this later call.
  assert.equal((await invokeInPage(driver, 'table_info', {})).ok, true);
  return driver.execute("return document.getElementById('table-chip').textContent");
}

describe('velisk-test-shell under WebKitWebDriver', { skip: !TEST_SHELL && 'VELISK_TEST_SHELL is not set' }, () => {
  let driver;

  before(async () => {
    driver = await startDriver();
    const session = await driver.newSession(TEST_SHELL, ['--automation']);
    assert.equal(session.capabilities.browserName, 'velisk-test-shell');
    await driver.cmd('POST', '/timeouts', { script: 10000, pageLoad: 10000 });
  });

  after(async () => {
    try {
      await driver?.endSession();
    } finally {
      driver?.kill();
    }
  });

  test('the window opens on the page, which shows its top bar and the table chip', async () => {
    const handles = await driver.cmd('GET', '/window/handles');
    assert.equal(handles.length, 1);
    const rect = await driver.cmd('GET', '/window/rect');
    assert.ok(rect.width >= 960 && rect.height >= 620, `window too small: ${JSON.stringify(rect)}`);

    assert.equal(await pageReady(driver), EMPTY_TABLE);
    assert.equal(await driver.cmd('GET', '/url'), PAGE);
    assert.equal(await driver.cmd('GET', '/title'), 'Velisk');
    assert.equal(await driver.execute("return document.querySelector('.topbar .brand').textContent"), 'Velisk');
    assert.equal(await driver.execute('return document.querySelectorAll(".topbar .tab").length'), 4);
    assert.equal(await driver.execute('return document.documentElement.lang'), 'fr');
  });

  test('the style sheet applies and the policy keeps inline script out', async () => {
    const styled = await driver.execute(
      `const sheet = document.styleSheets[0];
       return document.styleSheets.length === 1 && sheet.href === 'app://localhost/style.css' && sheet.cssRules.length > 0;`,
    );
    assert.equal(styled, true);
    const inline = await driver.execute(
      `const s = document.createElement('script');
       s.textContent = 'window.__inlineRan = true;';
       document.head.append(s);
       return window.__inlineRan === true;`,
    );
    assert.equal(inline, false);
  });

  test('a bridge call from the page returns the table state', async () => {
    const reply = await invokeInPage(driver, 'table_info', {});
    assert.deepEqual(reply, { ok: true, text: '{"count":0,"groups":[],"ignored":0}' });
    const entries = await invokeInPage(driver, 'table_entries', { offset: 0, limit: 10 });
    assert.deepEqual(entries, { ok: true, text: '[]' });
  });

  test('copy_text puts the text on the clipboard, marked secret for clipboard managers', async () => {
    const xclip = (...args) => execFileSync('xclip', ['-selection', 'clipboard', '-o', ...args], { timeout: 10000 });
    for (const text of ['ligne 1\r\nligne 2\n\u{1F600} fin', 'seconde copie']) {
      assert.deepEqual(await invokeInPage(driver, 'copy_text', { text }), { ok: true, text: 'true' });
      // X11 asks the owner for the data: the window's main loop answers xclip.
      assert.deepEqual(xclip(), Buffer.from(text, 'utf8'));
      assert.deepEqual(xclip('-t', 'text/plain;charset=utf-8'), Buffer.from(text, 'utf8'));
    }
    const targets = xclip('-t', 'TARGETS').toString('utf8').split('\n');
    for (const target of ['UTF8_STRING', 'text/plain', 'x-kde-passwordManagerHint']) assert.ok(targets.includes(target), target);
    assert.equal(xclip('-t', 'x-kde-passwordManagerHint').toString('latin1'), 'secret');
  });

  test('an unknown command is rejected with the plain text', async () => {
    const reply = await invokeInPage(driver, 'Cancel', {});
    assert.deepEqual(reply, { ok: false, type: 'string', error: 'Command Cancel not found' });
  });

  test('a malformed argument is rejected with the argument text', async () => {
    const reply = await invokeInPage(driver, 'table_entries', { offset: -1, limit: 10 });
    assert.deepEqual(reply, {
      ok: false,
      type: 'string',
      error: 'invalid args `offset` for command `table_entries`: invalid value: integer `-1`, expected u64',
    });
  });

  test('arguments that are not an object get one rejection', async () => {
    const reply = await invokeInPage(driver, 'table_info', [1, 2]);
    assert.deepEqual(reply, {
      ok: false,
      type: 'string',
      error: 'invalid args for command `table_info`: expected an object',
    });
  });

  test('text that would end a script element travels back intact', async () => {
    const name = 'a</script>\u2028\u2029"\\\u00e9\u{1F600}';
    const reply = await invokeInPage(driver, name, {});
    assert.deepEqual(reply, { ok: false, type: 'string', error: `Command ${name} not found` });
  });

  test('navigation away from the page is refused', async () => {
    // Foreign addresses that stay on this machine, should the refusal ever fail.
    const foreign = ['http://127.0.0.1:9/', 'file:///etc/passwd', 'about:blank'];
    await driver.execute('window.__stillHere = true;');
    for (const target of foreign) {
      await driver.execute('location.href = arguments[0];', [target]);
      // A bridge round trip lets the refused navigation's decision go by first.
      assert.equal((await invokeInPage(driver, 'table_info', {})).ok, true);
      assert.equal(await driver.cmd('GET', '/url'), PAGE, `left for ${target}`);
      assert.equal(await driver.execute('return window.__stillHere === true'), true, `left for ${target}`);
    }
    // The driver's own navigation goes through the same refusal; it waits for a
    // load that never comes, so it is given a short page-load timeout.
    await driver.cmd('POST', '/timeouts', { pageLoad: 1000 });
    const navigated = await driver.cmd('POST', '/url', { url: foreign[0] }).then(
      () => 'done',
      (error) => error.value?.error,
    );
    await driver.cmd('POST', '/timeouts', { pageLoad: 10000 });
    assert.equal(await driver.cmd('GET', '/url'), PAGE, `navigation ${navigated}`);
    assert.equal(await driver.execute('return window.__stillHere === true'), true);
  });

  test('no new window can be opened', async () => {
    const opened = await driver.execute("return window.open('app://localhost/index.html') === null");
    assert.equal(opened, true);
    assert.equal((await driver.cmd('GET', '/window/handles')).length, 1);
  });
  test('a command name is checked before its arguments', async () => {
    const cases = [
      ['nosuchcmd', '[]'],
      ['nosuchcmd', '3'],
      ['nosuchcmd', '"x"'],
    ];
    for (const [cmd, args] of cases) {
      assert.deepEqual(await invokeBuilt(driver, cmd, args), {
        ok: false, type: 'string', error: `Command ${cmd} not found`,
      }, `${cmd} ${args}`);
    }
  });

  test('a command name is matched whole, past a NUL', async () => {
    for (const name of ['table_info\u0000anything', 'cancel\u0000', '\u0000table_info']) {
      assert.deepEqual(await invokeInPage(driver, name, {}), {
        ok: false, type: 'string', error: `Command ${name} not found`,
      }, JSON.stringify(name));
    }
  });

  test('a listener that throws does not keep the others from the event', async () => {
    const seen = await driver.execute(
      `const seen = [];
       const stops = [
         window.__velisk.listen('test-event', () => { throw new Error('first listener'); }),
         window.__velisk.listen('test-event', (payload) => seen.push(payload)),
       ];
       window.__velisk.event('test-event', '{"n":1}');
       window.__velisk.event('test-event', '{"n":2}');
       for (const stop of stops) stop();
       return seen;`,
    );
    assert.deepEqual(seen, [{ n: 1 }, { n: 2 }]);
  });

  test('the page cannot be left for another address of the app', async () => {
    const targets = ['app://localhost/missing.html', 'app://localhost/app.js', 'app://localhost/style.css'];
    try {
      await driver.execute('window.__stillHere = true;');
      for (const target of targets) {
        await driver.execute('location.href = arguments[0];', [target]);
        await driver.execute('return 1');
        assert.equal(await driver.cmd('GET', '/url'), PAGE, `left for ${target}`);
        assert.equal(await driver.execute('return window.__stillHere === true'), true, `left for ${target}`);
        assert.equal((await invokeInPage(driver, 'table_info', {})).ok, true);
      }
    } finally {
      if ((await driver.cmd('GET', '/url')) !== PAGE) {
        await driver.cmd('POST', '/url', { url: PAGE });
        await pageReady(driver);
      }
    }
  });

  test('a frame inside the page is not heard by the bridge', async () => {
    const first = JSON.parse((await invokeInPage(driver, 'load_text', { text: 'a', name: 'a.txt' })).text);
    await driver.execute(
      `const frame = document.createElement('iframe');
       document.body.append(frame);
       const handler = frame.contentWindow.webkit.messageHandlers.velisk;
       handler.postMessage({ id: 1, cmd: 'load_text', args: '{"text":"b","name":"b.txt"}' });
       frame.remove();`,
    );
    // Had the frame's call run, it would have taken the next document id.
    const second = JSON.parse((await invokeInPage(driver, 'load_text', { text: 'c', name: 'c.txt' })).text);
    assert.equal(second.id, first.id + 1);
    for (const doc of [first, second]) await invokeInPage(driver, 'close_doc', { id: doc.id });
  });

  test('the page is neither reloaded nor sent back in its history', async () => {
    const root = 'app://localhost/';
    try {
      // A new load of the page itself is allowed, and its calls are answered.
      await driver.execute('location.href = arguments[0];', [root]);
      await driver.waitFor(`return location.href === '${root}'`);
      assert.equal(await pageReady(driver), EMPTY_TABLE);
      await driver.execute('window.__stillHere = true;');
      for (const move of ['location.reload()', 'history.back()', 'history.go(-1)']) {
        await driver.execute(move);
        await driver.execute('return 1');
        assert.equal((await invokeInPage(driver, 'table_info', {})).ok, true);
        assert.equal(await driver.cmd('GET', '/url'), root, move);
        assert.equal(await driver.execute('return window.__stillHere === true'), true, move);
      }
    } finally {
      await driver.cmd('POST', '/url', { url: PAGE });
      await pageReady(driver);
    }
  });
  test('files dropped on the window reach the page as paths from GTK, local files only', {
    skip: (!DRAG_SOURCE || !existsSync(DRAG_SOURCE) || !hasXdotool()) && 'needs VELISK_DRAG_SOURCE and xdotool',
  }, async () => {
    await driver.execute(
      `window.__drags = [];
       for (const name of ['drag-enter', 'drag-over', 'drag-leave', 'drag-drop'])
         window.__velisk.listen(name, (payload) => window.__drags.push([name, payload]));`,
    );
    const dir = mkdtempSync(join(tmpdir(), 'velisk-drop-'));
    const expected = [join(dir, 'données clients.csv'), join(dir, 'b.txt')];
    for (const file of expected) writeFileSync(file, 'nom;ville\nA;Lyon\n');
    // A file URL of another host names a file over there, not the local one of that path.
    const uris = [
      pathToFileURL(expected[0]).href, 'file://fileserver.example/etc/passwd', pathToFileURL(expected[1]).href,
      'https://example.invalid/c.csv',
    ];
    const source = spawn(DRAG_SOURCE, uris, { stdio: 'ignore' });
    try {
      const id = await waitForWindow('^velisk-drag-source$');
      const sourcePid = windowPid(id);
      const geometry = geometryOf(id);
      const x0 = geometry.X + 80;
      const y0 = geometry.Y + 40;
      const seen = (name) => driver.execute(`return window.__drags.filter(([n]) => n === '${name}').length`);
      await pointInto(id, 80, 40);
      xdotool('mousedown', 1);
      // Past GTK's drag threshold, the drag starts: its icon is a window of the source.
      xdotool('mousemove', x0 - 60, y0 - 35);
      await waitUntil(() => windowsOf(sourcePid).length > 1, { what: 'the drag started' });
      for (let step = 2; step <= 12; step++) xdotool('mousemove', x0 - step * 60, y0 - step * 35);
      await driver.waitFor("return window.__drags.some(([name]) => name === 'drag-enter')", { what: 'the drag over the page' });
      // The source sends a new position only once the last one was answered:
      // the second position seen after this one means the page's answer to
      // the first is known, and the drop is accepted.
      const overs = await seen('drag-over');
      for (const [n, dx] of [[1, 10], [2, 20]]) {
        xdotool('mousemove', x0 - 12 * 60 + dx, y0 - 12 * 35);
        await driver.waitFor(`return window.__drags.filter(([n]) => n === 'drag-over').length >= ${overs + n}`, {
          what: `position ${n} over the page`,
        });
      }
      xdotool('mouseup', 1);
      const drags = await driver.waitFor(
        "return window.__drags.some(([name]) => name === 'drag-drop') && window.__drags",
        { what: 'the drop event' },
      );
      const names = drags.map(([name]) => name).filter((name) => name !== 'drag-over');
      assert.deepEqual(names, ['drag-enter', 'drag-leave', 'drag-drop']);
      assert.deepEqual(drags[0][1], { paths: expected });
      assert.deepEqual(drags.at(-1)[1], { paths: expected });
      assert.equal(await driver.cmd('GET', '/url'), PAGE);
      // The page opens what was dropped: the two local files, nothing else.
      const listed = await driver.waitFor(
        `const names = [...document.querySelectorAll('.doc-card .doc-name strong')].map((e) => e.textContent);
         return names.length >= 2 && names;`,
        { what: 'the dropped files in the list' },
      );
      assert.deepEqual(listed.sort(), ['b.txt', 'données clients.csv']);
      // Dropped files are admitted for reading: they open.
      const opened = JSON.parse((await invokeInPage(driver, 'open_files', { paths: expected })).text);
      assert.deepEqual(opened.errors, []);
      assert.deepEqual(opened.docs.map((d) => d.name), ['données clients.csv', 'b.txt']);
    } finally {
      source.kill();
      rmSync(dir, { recursive: true, force: true });
    }
  });
  test('a file chosen in the native open dialog is admitted and opens', {
    skip: !hasXdotool() && 'needs xdotool',
  }, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'velisk-dialog-'));
    const file = join(dir, 'clients.csv');
    writeFileSync(file, 'nom;mail\nA;a@b.fr\n');
    try {
      // Not chosen yet: refused.
      const before = await invokeInPage(driver, 'open_files', { paths: [file] });
      assert.equal(before.ok, true);
      assert.deepEqual(JSON.parse(before.text).errors[0][1].code, 'pathNotAllowed');

      const picked = invokeInPage(driver, 'pick_files', {
        title: 'Choisir un fichier', filters: [{ name: 'CSV', extensions: ['csv'] }], multiple: false,
      });
      await answerOpen('Choisir un fichier', file);
      const reply = await picked;
      assert.deepEqual(reply, { ok: true, text: JSON.stringify([file]) });

      const opened = await invokeInPage(driver, 'open_files', { paths: [file] });
      const docs = JSON.parse(opened.text);
      assert.equal(docs.errors.length, 0, opened.text);
      assert.equal(docs.docs[0].name, 'clients.csv');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('a run started from the page sends its progress on the page\'s channel', async () => {
    try {
      const run = await driver.executeAsync(
        `const done = arguments[0];
         const v = window.__velisk;
         const events = [];
         const config = {
           split: { hasHeader: true },
           columns: [{ index: 0, mode: { type: 'numbering', text: 'NOM_', start: 1 } }],
         };
         v.invoke('load_text', { text: 'nom;ville\\nAnne;Lyon\\nBruno;Nice\\n', name: 'clients.csv' })
           .then((doc) => v.invoke('anonymize', { id: doc.id, config, onProgress: v.channel((m) => events.push(m)) })
             .then((reply) => v.invoke('close_doc', { id: doc.id }).then(() => done({ ok: true, reply, events }))))
           .catch((error) => done({ ok: false, error }));`,
      );
      assert.equal(run.ok, true, JSON.stringify(run.error));
      assert.equal(run.reply.preview, 'nom;ville\nNOM_1;Lyon\nNOM_2;Nice\n');
      assert.equal(run.reply.tableSize, 2);
      assert.ok(run.events.length >= 1);
      assert.deepEqual(run.events.at(-1), { done: 3, total: 3 });
    } finally {
      await invokeInPage(driver, 'table_reset', {});
    }
  });

  test('calls behind one with long arguments are dispatched in the order they were made', async () => {
    // The long texts' arguments pass the length that is read aside; the ids the
    // core hands out follow the order in which the documents were loaded.
    const loaded = await driver.executeAsync(
      `const done = arguments[0];
       const v = window.__velisk;
       const long = 'nom;ville\\n' + 'Anne;Lyon\\n'.repeat(60000);
       Promise.all([
         v.invoke('load_text', { text: long, name: 'long.csv' }),
         v.invoke('load_text', { text: 'a;b\\n', name: 'court.csv' }),
         v.invoke('load_text', { text: 7, name: 'faux.csv', pad: long }).catch((error) => ({ error })),
         v.invoke('load_text', { text: long, name: 'encore.csv' }),
         v.invoke('table_info', {}),
       ]).then(async (replies) => {
         for (const doc of [replies[0], replies[1], replies[3]]) await v.invoke('close_doc', { id: doc.id });
         done({ ok: true, replies });
       }, (error) => done({ ok: false, error }));`,
    );
    assert.equal(loaded.ok, true, JSON.stringify(loaded.error));
    const [long, short, refused, again, info] = loaded.replies;
    assert.deepEqual([long.name, short.name, again.name], ['long.csv', 'court.csv', 'encore.csv']);
    assert.equal(long.size, 600010);
    assert.ok(long.id < short.id && short.id < again.id, JSON.stringify([long.id, short.id, again.id]));
    // Long arguments that cannot be used are refused as any others.
    assert.equal(refused.error, 'invalid args `text` for command `load_text`: invalid type: integer `7`, expected a string');
    assert.equal(info.count, 0);
  });

  // Last: were this call ever to end the program, every other test has run.
  test('a number too large for a double is refused as the call\'s one answer', async () => {
    const cases = [
      ['table_entries', "{ offset: JSON.rawJSON('1e400'), limit: 1 }", 'invalid args for command `table_entries`: number out of range'],
      ['table_info', "{ x: [JSON.rawJSON('-1e309')] }", 'invalid args for command `table_info`: number out of range'],
      ['nosuchcmd', "{ x: JSON.rawJSON('1e400') }", 'Command nosuchcmd not found'],
    ];
    for (const [cmd, args, error] of cases)
      assert.deepEqual(await invokeBuilt(driver, cmd, args), { ok: false, type: 'string', error }, args);
    assert.deepEqual(await invokeInPage(driver, 'table_info', {}), {
      ok: true, text: '{"count":0,"groups":[],"ignored":0}',
    });
  });
});

describe('the product binary', { skip: !PRODUCT && 'VELISK_PRODUCT is not set' }, () => {
  test('serves no remote inspector, whatever the environment says', {
    skip: !hasXdotool() && 'needs xdotool',
  }, async () => {
    const port = await freePort();
    const app = spawn(PRODUCT, [], {
      detached: true,
      stdio: 'ignore',
      env: { ...process.env, ...env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
    });
    try {
      // WebKit starts its inspector server before the window shows.
      await waitUntil(() => visibleWindows('^Velisk$')[0], { what: 'the product\'s window', timeoutMs: 30000 });
      await assert.rejects(
        fetch(`http://127.0.0.1:${port}/`, { signal: AbortSignal.timeout(3000) }),
        (error) => error.cause?.code === 'ECONNREFUSED',
      );
    } finally {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
  });

  test('refuses to be driven', async () => {
    const driver = await startDriver();
    try {
      // A program that does not allow automation never answers the session.
      await assert.rejects(driver.newSession(PRODUCT, [], 8000));
    } finally {
      driver.kill();
    }
  });
});
