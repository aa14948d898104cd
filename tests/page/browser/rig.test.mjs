// The rig itself: a page kept from one test comes back to the next as a new
// page would be, and what could not be undone gets a page of its own.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, bootHandlers, closeBrowser } from '../rig.mjs';

after(closeBrowser);

async function booted(options = {}) {
  const rig = await openPage({ handlers: bootHandlers(), ...options });
  await rig.page.waitForSelector('#table-chip');
  return rig;
}

test('a kept page comes back with nothing of the test before', async () => {
  const first = await booted({ storage: { lang: 'en' } });
  const { page } = first;
  await page.evaluate(async () => {
    localStorage.setItem('left', 'behind');
    sessionStorage.setItem('left', 'behind');
    document.cookie = 'left=behind';
    window.name = 'left behind';
    window.__left = true;
    await new Promise((resolve, reject) => {
      const request = indexedDB.open('left');
      request.onsuccess = () => {
        request.result.close();
        resolve();
      };
      request.onerror = () => reject(request.error);
    });
  });
  await page.emulateMedia({ colorScheme: 'dark', reducedMotion: 'reduce' });
  await page.setViewportSize({ width: 700, height: 500 });
  page.on('dialog', (dialog) => dialog.accept());
  await page.keyboard.down('Shift');
  await page.mouse.move(100, 100);
  await page.mouse.down();
  await first.close();

  const second = await booted({ storage: { theme: 'dark' } });
  try {
    assert.equal(second.page, page, 'the page was kept');
    const seen = await page.evaluate(async () => ({
      local: Object.keys(localStorage).sort(),
      theme: localStorage.getItem('veilmaskwright.theme'),
      session: sessionStorage.length,
      cookie: document.cookie,
      name: window.name,
      left: window.__left,
      databases: (await indexedDB.databases()).map((d) => d.name),
      dark: matchMedia('(prefers-color-scheme: dark)').matches,
      reduced: matchMedia('(prefers-reduced-motion: reduce)').matches,
      size: [innerWidth, innerHeight],
      lang: document.documentElement.lang,
      hovered: document.querySelectorAll(':hover').length,
    }));
    assert.deepEqual(seen, {
      local: ['veilmaskwright.theme'],
      theme: 'dark',
      session: 0,
      cookie: '',
      name: '',
      left: undefined,
      databases: [],
      dark: false,
      reduced: false,
      size: [1280, 800],
      lang: 'fr',
      hovered: 0,
    });
    assert.equal(page.listenerCount('dialog'), 0, 'the dialog handler of the test before is gone');
    // No key or button is still held from the test before.
    await page.evaluate(() => {
      window.__input = [];
      document.addEventListener('keydown', (e) => window.__input.push(['key', e.key, e.shiftKey]));
      document.addEventListener('mousemove', (e) => window.__input.push(['move', e.buttons]));
    });
    await page.keyboard.press('a');
    await page.mouse.move(200, 200);
    await page.waitForFunction(() => window.__input.length === 2);
    assert.deepEqual(await page.evaluate(() => window.__input), [['key', 'a', false], ['move', 0]]);
    assert.deepEqual(second.errors, []);
  } finally {
    await second.close();
  }
});

test('nothing of a closed rig\'s document reaches the next rig', async () => {
  const settled = () => {
    let settle;
    const promise = new Promise((resolve) => (settle = resolve));
    return { promise, settle };
  };
  const called = settled();
  const gate = settled();
  const answered = settled();
  const first = await booted({
    handlers: {
      ...bootHandlers(),
      slow: async () => {
        called.settle();
        await gate.promise;
        setImmediate(answered.settle);
        return 'late';
      },
    },
  });
  await first.page.evaluate(() => {
    window.__velisk.invoke('slow', {}).then((value) => (window.__late = value));
    // A call as the document goes.
    window.addEventListener('pagehide', () => window.__velisk.invoke('bye', {}));
  });
  await called.promise;
  const { page } = first;
  await first.close();
  await assert.rejects(first.event('menu', 'about'), /after the rig was closed/);

  const second = await booted({ handlers: { ...bootHandlers(), slow: () => 'current' } });
  try {
    assert.equal(second.page, page, 'the page was kept');
    const calls = second.calls.length;
    gate.settle();
    await answered.promise;
    // The late answer had a document that is gone to go to.
    assert.equal(await page.evaluate(() => window.__late), undefined);
    assert.equal(second.calls.length, calls);
    assert.equal(await page.evaluate(() => window.__velisk.invoke('slow', {})), 'current');
    assert.deepEqual(second.callsOf('slow'), [{}]);
    assert.deepEqual(second.callsOf('bye'), []);
    assert.deepEqual(second.errors, []);
  } finally {
    await second.close();
  }
});

test('a page whose context the test reached, or with the fake clock, is not kept', async () => {
  const reached = await booted();
  const context = reached.context;
  await context.grantPermissions(['clipboard-read']);
  const { page } = reached;
  await reached.close();
  assert.equal(page.isClosed(), true);

  const clocked = await booted({ clock: true });
  await clocked.close();
  assert.equal(clocked.page.isClosed(), true);

  const next = await booted();
  try {
    assert.notEqual(next.page, page);
    assert.notEqual(next.page, clocked.page);
    const state = await next.page.evaluate(() => navigator.permissions.query({ name: 'clipboard-read' }).then((p) => p.state));
    assert.notEqual(state, 'granted');
  } finally {
    await next.close();
  }
});

test('rigs open at once have pages of their own', async () => {
  const one = await booted();
  const two = await booted();
  try {
    assert.notEqual(one.page, two.page);
    await one.page.evaluate(() => localStorage.setItem('veilmaskwright.lang', 'en'));
    assert.equal(await two.page.evaluate(() => localStorage.getItem('veilmaskwright.lang')), null, 'each its own storage');
  } finally {
    await one.close();
    await two.close();
  }
});
