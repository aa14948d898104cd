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
// command without a handler is rejected with the framework's text
// "unknown command `name`: not found".
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundleScript } from './bundles.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ORIGIN = 'http://velisk.test';
// The window's policy (src/platform/gtk/page_policy.h): no inline script or
// style, so the tests meet what the window allows.
const POLICY =
  "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; " +
  "connect-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

export class Rejection {
  constructor(value) {
    this.value = value;
  }
}
export const rejectWith = (value) => new Rejection(value);

let browser;
async function sharedBrowser() {
  if (!browser) {
    browser = await chromium.launch({
      executablePath: process.env.VELISK_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu'],
    });
  }
  return browser;
}

// Closes the browser of this test file (call it in an `after` hook).
export async function closeBrowser() {
  await browser?.close();
  browser = undefined;
}

// Opens the page. `storage` presets local storage (names without the prefix),
// `locale` the web view's language, `colorScheme` 'light' or 'dark',
// `viewport` {width, height}. `entry` replaces the page's script by another
// module of the repository (a test page built on the page's own modules);
// `clock` installs Playwright's fake clock before the page loads.
export async function openPage({
  handlers = {},
  storage = {},
  locale = 'fr-FR',
  colorScheme = 'light',
  viewport,
  entry = 'ui/src/main.js',
  clock = false,
} = {}) {
  const script = await bundleScript(entry);
  const context = await (await sharedBrowser()).newContext({
    locale,
    colorScheme,
    viewport: viewport ?? { width: 1280, height: 800 },
  });
  const page = await context.newPage();
  const rig = {
    page,
    context,
    calls: [],
    errors: [],
    // What the page's policy refused (inline styles, scripts…): any of them
    // fails the test when the page closes.
    violations: [],
    handlers: { ...handlers },
    async message(channelArg, payload) {
      const n = channelArg?.__channel ?? channelArg;
      await page.evaluate(([n, json]) => window.__velisk.message(n, json), [n, JSON.stringify(payload)]);
    },
    async event(name, payload) {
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
    async close() {
      await context.close();
      assert.deepEqual(this.violations, [], 'the page broke its content security policy');
    },
  };
  page.on('pageerror', (error) => rig.errors.push(error.message));
  page.on('console', (message) => {
    if (/Content Security Policy/i.test(message.text())) rig.violations.push(message.text());
  });
  await page.exposeFunction('__policyViolation', (text) => rig.violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__policyViolation(`${event.violatedDirective} refused ${event.blockedURI || 'inline'}: ${event.sample}`);
    });
  });
  if (clock) await page.clock.install();
  await page.exposeFunction('nativeCall', async (line) => {
    const { cmd, args } = JSON.parse(line);
    rig.calls.push({ cmd, args });
    const handler = rig.handlers[cmd];
    if (!handler) return JSON.stringify({ ok: false, error: `unknown command \`${cmd}\`: not found` });
    try {
      const result = await handler(args, rig);
      return JSON.stringify({ ok: true, result: result === undefined ? null : result });
    } catch (error) {
      if (error instanceof Rejection) return JSON.stringify({ ok: false, error: error.value });
      throw error;
    }
  });
  const stored = Object.fromEntries(Object.entries(storage).map(([k, v]) => [`veilmaskwright.${k}`, v]));
  await page.addInitScript((entries) => {
    for (const [k, v] of Object.entries(entries)) window.localStorage.setItem(k, v);
  }, stored);
  await page.route(`${ORIGIN}/**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1) || 'index.html';
    const files = {
      'index.html': ['text/html', () => readFileSync(path.join(root, 'ui/index.html'))],
      'style.css': ['text/css', () => readFileSync(path.join(root, 'ui/style.css'))],
      'app.js': ['text/javascript', () => script],
    };
    const file = files[name];
    if (!file) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({
      status: 200,
      contentType: file[0],
      headers: { 'Content-Security-Policy': POLICY },
      body: file[1](),
    });
  });
  await page.goto(`${ORIGIN}/index.html`);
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
