// The page in Chromium, its bridge answered by the test instead of the core.
//
//   const rig = await openPage({ handlers: { table_info: () => ({count: 0, groups: [], ignored: 0}) } });
//   await rig.page.click('text=…');
//   rig.calls            // [{cmd, args}] in the order sent
//   await rig.message(channelArg, payload)   // a channel message ({"__channel": n} as sent)
//   await rig.event('menu', 'open')          // an event of the program
//   await rig.close();
//
// A handler gets (args, rig) and returns the result (or a promise of it); to
// reject, throw rejectWith(value) (value: an error record or a plain text). A
// command without a handler goes to `fallback(cmd, args, rig)` when the rig has
// one (support/harness_rig.mjs hands such calls to the real commands), else is
// rejected with the framework's text "unknown command `name`: not found".
//
// A new page costs a renderer process and seconds of a loaded machine, so a
// closed rig's page is kept and the next rig of the same locale and entry gets
// it back, reset: a blank page of the origin in between (the last document is
// gone), storage cleared and preset, media, viewport, listeners and held keys
// as a new page has them. A page whose context the test reached (rig.context,
// the fake clock, its own routes, bindings or scripts) is not reset but closed,
// and a rig with `clock` has a context of its own.
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundleScript } from './bundles.mjs';
import { connectBrowser, LAUNCH } from './browser_server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ORIGIN = 'http://velisk.test';
// The page between two rigs: same origin, so that its storage can be reset
// and preset before the next document reads it.
const BLANK = `${ORIGIN}/__blank`;
// The window's policy (src/shell/gtk/page_policy.h): no inline script or
// style, so the tests meet what the window allows.
const POLICY =
  "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; " +
  "connect-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
const VIEWPORT = { width: 1280, height: 800 };
// What a new context emulates besides its colour scheme.
const MEDIA = { media: null, reducedMotion: 'no-preference', forcedColors: 'none', contrast: 'no-preference' };

export class Rejection {
  constructor(value) {
    this.value = value;
  }
}
export const rejectWith = (value) => new Rejection(value);

// Pages of closed rigs by locale and entry, and every page the rig holds.
const idle = new Map();
const pages = new Set();

// The browser of this test file: the run's shared one, or one of its own
// (tests/page/browser_server.mjs). One that goes away takes its pages along,
// and the next rig asks for a browser again, to fail saying why.
let browser;
function sharedBrowser() {
  if (!browser) {
    const connecting = connectBrowser(() => chromium.launch(LAUNCH));
    browser = connecting;
    connecting.then(
      (b) =>
        b.on('disconnected', () => {
          if (browser !== connecting) return;
          browser = undefined;
          idle.clear();
          pages.clear();
        }),
      () => {},
    );
  }
  return browser;
}

// Closes the pages and the browser of this test file (call it in an `after` hook).
export async function closeBrowser() {
  const held = browser;
  browser = undefined;
  idle.clear();
  const open = [...pages];
  pages.clear();
  const shared = await held?.catch(() => null);
  if (!shared) return;
  await Promise.all(open.map((entry) => entry.closeContext().catch(() => {})));
  await shared.close();
}

// The bridge's answer to one call of the page: the rig that was current when
// the call came answers it, and a call that comes between two rigs is refused,
// so that nothing of one test reaches the next.
async function answer(entry, line) {
  const rig = entry.rig;
  if (!rig) return JSON.stringify({ ok: false, error: 'the page is closed' });
  const { cmd, args } = JSON.parse(line);
  rig.calls.push({ cmd, args });
  const handler = rig.handlers[cmd] ?? (rig.fallback && ((a, r) => rig.fallback(cmd, a, r)));
  if (!handler) return JSON.stringify({ ok: false, error: `unknown command \`${cmd}\`: not found` });
  rig.inFlight += 1;
  try {
    const result = await handler(args, rig);
    return JSON.stringify({ ok: true, result: result === undefined ? null : result });
  } catch (error) {
    if (error instanceof Rejection) return JSON.stringify({ ok: false, error: error.value });
    throw error;
  } finally {
    rig.inFlight -= 1;
  }
}

function serve(entry, route) {
  const name = new URL(route.request().url()).pathname.slice(1) || 'index.html';
  const files = {
    'index.html': ['text/html', () => readFileSync(path.join(root, 'ui/index.html'))],
    'style.css': ['text/css', () => readFileSync(path.join(root, 'ui/style.css'))],
    'app.js': ['text/javascript', () => entry.script ?? ''],
    __blank: ['text/html', () => '<!doctype html><meta charset="utf-8"><title></title>'],
  };
  const file = files[name];
  if (!file) return route.fulfill({ status: 404, body: '' });
  return route.fulfill({
    status: 200,
    contentType: file[0],
    // Two rigs of one page may serve different scripts under one name.
    headers: { 'Content-Security-Policy': POLICY, 'Cache-Control': 'no-store' },
    body: file[1](),
  });
}

// Replaces `names` of `target` by functions that first call `before`.
function wrap(target, names, before) {
  const originals = {};
  for (const name of names) {
    const original = target[name];
    if (typeof original !== 'function') continue;
    originals[name] = original.bind(target);
    Object.defineProperty(target, name, {
      configurable: true,
      writable: true,
      value(...args) {
        before(name, args);
        return original.apply(target, args);
      },
    });
  }
  return originals;
}

const listenersOf = (emitter) => new Map(emitter.eventNames().map((name) => [name, new Set(emitter.listeners(name))]));

// Removes the listeners added since `kept` was taken.
function dropListeners(emitter, kept) {
  for (const name of emitter.eventNames()) {
    for (const listener of emitter.listeners(name)) {
      if (!kept.get(name)?.has(listener)) emitter.off(name, listener);
    }
  }
}

// A context with its one page, set up for rigs: the bridge, the policy's
// reports and the origin's files, all of them answering the current rig.
async function newEntry({ locale, entry: script, colorScheme, viewport, clock }) {
  const context = await (await sharedBrowser()).newContext({ locale, colorScheme, viewport });
  const entry = {
    key: JSON.stringify([locale, script]),
    context,
    // The rig's own calls, apart from the test's (see guard()).
    closeContext: context.close.bind(context),
    clearCookies: context.clearCookies.bind(context),
    pooled: !clock,
    tainted: false,
    rig: null,
    script: null,
    colorScheme,
    viewport,
    mediaTouched: false,
    viewportTouched: false,
    heldKeys: new Set(),
    heldButtons: new Set(),
  };
  pages.add(entry);
  try {
    const page = await context.newPage();
    entry.page = page;
    entry.emulateMedia = page.emulateMedia.bind(page);
    entry.setViewportSize = page.setViewportSize.bind(page);
    page.on('pageerror', (error) => entry.rig?.errors.push(error.message));
    page.on('console', (message) => {
      if (entry.rig && /Content Security Policy/i.test(message.text())) entry.rig.violations.push(message.text());
    });
    await page.exposeFunction('__policyViolation', (text) => entry.rig?.violations.push(text));
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (event) => {
        window.__policyViolation(`${event.violatedDirective} refused ${event.blockedURI || 'inline'}: ${event.sample}`);
      });
    });
    // Every toast shown since the page loaded, as it was when shown: a toast
    // leaves on its own timer, and a loaded machine can be slower than it.
    await page.addInitScript(() => {
      const shown = (window.__shownToasts = []);
      const note = (node) => {
        if (!node.classList?.contains('toast')) return;
        shown.push({ kind: [...node.classList].find((c) => c !== 'toast' && c !== 'leaving'), text: node.textContent.trim() });
      };
      const watch = (box) => {
        box.querySelectorAll('.toast').forEach(note);
        new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach(note))).observe(box, { childList: true });
      };
      // The box is made with the first toast; until then the document is watched.
      new MutationObserver((records, observer) => {
        const box = document.getElementById('toasts');
        if (!box) return;
        observer.disconnect();
        watch(box);
      }).observe(document, { childList: true, subtree: true });
    });
    if (clock) await page.clock.install();
    await page.exposeFunction('nativeCall', (line) => answer(entry, line));
    await page.route(`${ORIGIN}/**`, (route) => serve(entry, route));
    await page.goto(BLANK);
    if (entry.pooled) guard(entry);
  } catch (error) {
    await discard(entry);
    throw error;
  }
  return entry;
}

// Watches what a test does to a kept page: what the reset puts back is noted,
// what it cannot put back marks the page to be closed.
function guard(entry) {
  const { page, context } = entry;
  const taint = () => {
    entry.tainted = true;
  };
  wrap(page, ['route', 'routeFromHAR', 'routeWebSocket', 'unroute', 'unrouteAll', 'exposeFunction', 'exposeBinding',
    'addInitScript', 'setExtraHTTPHeaders', 'setDefaultTimeout', 'setDefaultNavigationTimeout', 'addLocatorHandler',
    'removeLocatorHandler', 'pause', 'close'], taint);
  // Playwright itself calls page.context(), so the context's own changes mark it.
  wrap(context, ['newPage', 'grantPermissions', 'clearPermissions', 'addCookies', 'clearCookies', 'addInitScript',
    'exposeBinding', 'exposeFunction', 'route', 'routeFromHAR', 'routeWebSocket', 'unroute', 'unrouteAll',
    'setGeolocation', 'setOffline', 'setExtraHTTPHeaders', 'setHTTPCredentials', 'setDefaultTimeout',
    'setDefaultNavigationTimeout', 'setStorageState', 'newCDPSession', 'close'], taint);
  for (const [target, name] of [[page, 'clock'], [context, 'clock'], [context, 'tracing'], [context, 'request']]) {
    const value = target[name];
    Object.defineProperty(target, name, {
      configurable: true,
      get() {
        taint();
        return value;
      },
    });
  }
  wrap(page, ['emulateMedia'], () => (entry.mediaTouched = true));
  wrap(page, ['setViewportSize'], () => (entry.viewportTouched = true));
  const keys = wrap(page.keyboard, ['down', 'up'], (name, [key]) => (name === 'down' ? entry.heldKeys.add(key) : entry.heldKeys.delete(key)));
  const buttons = wrap(page.mouse, ['down', 'up'], (name, [options]) => {
    const button = options?.button ?? 'left';
    if (name === 'down') entry.heldButtons.add(button);
    else entry.heldButtons.delete(button);
  });
  entry.release = async () => {
    for (const key of [...entry.heldKeys].reverse()) await keys.up(key);
    for (const button of entry.heldButtons) await buttons.up({ button });
    entry.heldKeys.clear();
    entry.heldButtons.clear();
    // Off the page, as a new page's pointer is: nothing hovered.
    await page.mouse.move(-1, -1);
  };
  entry.pageListeners = listenersOf(page);
  entry.contextListeners = listenersOf(context);
}

async function discard(entry) {
  pages.delete(entry);
  entry.rig = null;
  await entry.closeContext().catch(() => {});
}

// Puts a kept page back as a new one would be; false when it cannot be.
async function reset(entry) {
  const { page, context } = entry;
  if (!entry.pooled || entry.tainted || page.isClosed() || context.pages().length !== 1) return false;
  try {
    await page.goto(BLANK);
    entry.rig = null;
    dropListeners(page, entry.pageListeners);
    dropListeners(context, entry.contextListeners);
    await entry.release();
    return !entry.tainted;
  } catch {
    return false;
  }
}

// Polls a condition of the test side (recorded calls) until it holds, as
// long as Playwright waits for a selector.
export async function waitFor(condition, what = 'condition') {
  const end = Date.now() + 30_000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Opens the page. `storage` presets local storage (names without the prefix),
// `locale` the web view's language, `colorScheme` 'light' or 'dark',
// `viewport` {width, height}. `entry` replaces the page's script by another
// module of the repository (a test page built on the page's own modules);
// `clock` installs Playwright's fake clock before the page loads; `fallback`
// answers the commands that have no handler.
export async function openPage({
  handlers = {},
  fallback = null,
  storage = {},
  locale = 'fr-FR',
  colorScheme = 'light',
  viewport,
  entry: script = 'ui/src/main.js',
  clock = false,
} = {}) {
  const code = await bundleScript(script);
  const size = viewport ?? VIEWPORT;
  const key = JSON.stringify([locale, script]);
  let entry = clock ? undefined : idle.get(key)?.pop();
  if (!entry) entry = await newEntry({ locale, entry: script, colorScheme, viewport: size, clock });
  const { page, context } = entry;
  try {
    if (entry.mediaTouched || entry.colorScheme !== colorScheme) {
      await entry.emulateMedia({ ...MEDIA, colorScheme });
      entry.colorScheme = colorScheme;
      entry.mediaTouched = false;
    }
    if (entry.viewportTouched || entry.viewport.width !== size.width || entry.viewport.height !== size.height) {
      await entry.setViewportSize(size);
      entry.viewport = size;
      entry.viewportTouched = false;
    }
    // The page finds its storage as it boots, and nothing of an earlier rig.
    await entry.clearCookies();
    const stored = Object.fromEntries(Object.entries(storage).map(([k, v]) => [`veilmaskwright.${k}`, v]));
    await page.evaluate(async (entries) => {
      localStorage.clear();
      sessionStorage.clear();
      window.name = '';
      for (const { name } of await indexedDB.databases()) {
        await new Promise((resolve, reject) => {
          const request = indexedDB.deleteDatabase(name);
          request.onsuccess = resolve;
          request.onerror = () => reject(request.error);
        });
      }
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, stored);
  } catch (error) {
    await discard(entry);
    throw error;
  }

  let closed = false;
  const live = (what) => {
    if (closed) throw new Error(`${what} after the rig was closed`);
  };
  const rig = {
    page,
    get context() {
      // What a test does to the context is not undone: its page is not kept.
      entry.tainted = true;
      return context;
    },
    calls: [],
    // Calls whose handler has not answered yet.
    inFlight: 0,
    errors: [],
    // What the page's policy refused (inline styles, scripts…): any of them
    // fails the test when the page closes.
    violations: [],
    handlers: { ...handlers },
    fallback,
    async message(channelArg, payload) {
      live('a message');
      const n = channelArg?.__channel ?? channelArg;
      await page.evaluate(([n, json]) => window.__velisk.message(n, json), [n, JSON.stringify(payload)]);
    },
    async event(name, payload) {
      live('an event');
      await page.evaluate(([name, json]) => window.__velisk.event(name, json), [name, JSON.stringify(payload)]);
    },
    // The calls of one command, in order.
    callsOf(cmd) {
      return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
    },
    // The texts of the toasts shown, in order.
    toasts() {
      return page.$$eval('#toasts .toast', (nodes) => nodes.map((n) => ({ kind: [...n.classList].filter((c) => c !== 'toast').join(' '), text: n.textContent })));
    },
    // Every toast shown since the page loaded, left ones too: {kind, text}.
    shownToasts() {
      return page.evaluate(() => window.__shownToasts);
    },
    // Waits until `count` toasts of `kind` have been shown; gives every toast shown.
    async waitShown(kind, count = 1) {
      await page.waitForFunction(([k, n]) => window.__shownToasts.filter((t) => t.kind === k).length >= n, [kind, count]);
      return this.shownToasts();
    },
    // Waits until the page has had every answer and made no new call: each
    // answer is handed over before a later evaluation, and what the page does
    // with it, up to its next call, runs before that evaluation's task.
    async settle() {
      for (;;) {
        await waitFor(() => this.inFlight === 0, 'the answers to the page');
        const made = this.calls.length;
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
        if (this.inFlight === 0 && this.calls.length === made) return;
      }
    },
    async close() {
      if (closed) return;
      closed = true;
      // The document's last reports still reach this rig: it goes once they are in.
      if (await reset(entry)) {
        if (!idle.has(entry.key)) idle.set(entry.key, []);
        idle.get(entry.key).push(entry);
      } else {
        await discard(entry);
      }
      assert.deepEqual(this.violations, [], 'the page broke its content security policy');
    },
  };
  entry.rig = rig;
  entry.script = code;
  try {
    await page.goto(`${ORIGIN}/index.html`);
  } catch (error) {
    await discard(entry);
    throw error;
  }
  return rig;
}

// A handler set that answers the calls every page makes at boot.
export function bootHandlers() {
  return {
    set_menu_language: () => null,
    table_info: () => ({ count: 0, groups: [], ignored: 0 }),
  };
}

// Opens the page (with the boot calls answered unless `options.handlers` says
// otherwise), waits for its top bar, runs fn(rig), checks that the page threw
// nothing, and closes it.
export async function withPage(options, fn) {
  const rig = await openPage({ handlers: bootHandlers(), ...options });
  try {
    await rig.page.waitForSelector('#table-chip');
    await fn(rig);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
}
