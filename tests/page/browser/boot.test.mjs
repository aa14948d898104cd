// The page's boot: language and theme, the calls it makes, the top bar.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, bootHandlers, closeBrowser, rejectWith, waitFor } from '../rig.mjs';
import { text, pluralText } from '../texts.mjs';

after(closeBrowser);

const shown = (rig) =>
  rig.page.evaluate(() => ({
    lang: document.documentElement.lang,
    theme: document.documentElement.getAttribute('data-theme'),
    stored: localStorage.getItem('veilmaskwright.theme'),
    storedLang: localStorage.getItem('veilmaskwright.lang'),
    tab: document.querySelector('#tab-anonymize').textContent,
  }));

test('language: the stored one, else French for a French web view, else English', async () => {
  const cases = [
    [{ storage: { lang: 'de' }, locale: 'en-US' }, 'fr'],
    [{ storage: { lang: 'en' }, locale: 'fr-FR' }, 'en'],
    [{ storage: { lang: 'fr' }, locale: 'en-US' }, 'fr'],
    [{ locale: 'fr-CA' }, 'fr'],
    [{ locale: 'FR' }, 'fr'],
    [{ locale: 'en-US' }, 'en'],
    [{ locale: 'de-DE' }, 'en'],
  ];
  for (const [options, lang] of cases) {
    await withPage(options, async (rig) => {
      const page = await shown(rig);
      assert.equal(page.lang, lang, JSON.stringify(options));
      assert.equal(page.tab, text(lang, 'nav.anonymize'));
      // The language is stored only when the user picks one.
      assert.equal(page.storedLang, options.storage?.lang ?? null);
      assert.deepEqual(rig.callsOf('set_menu_language'), [{ lang, autoUpdate: false }]);
    });
  }
});

test('theme: "system" when none is stored, written back; a stored theme applies', async () => {
  const cases = [
    [{}, null, 'system'],
    [{ theme: 'system' }, null, 'system'],
    [{ theme: 'dark' }, 'dark', 'dark'],
    [{ theme: 'light' }, 'light', 'light'],
    [{ theme: 'purple' }, null, 'system'],
  ];
  for (const [storage, attribute, stored] of cases) {
    await withPage({ storage }, async (rig) => {
      const page = await shown(rig);
      assert.equal(page.theme, attribute, JSON.stringify(storage));
      assert.equal(page.stored, stored, JSON.stringify(storage));
    });
  }
});

test('boot calls: the menu bar, the start-up check only when on, then the table summary', async () => {
  for (const [storage, checks] of [[{ autoUpdate: '1' }, 1], [{ autoUpdate: 'yes' }, 0], [{}, 0]]) {
    await withPage({ storage, handlers: { ...bootHandlers(), update_check: () => null } }, async (rig) => {
      await rig.page.waitForFunction(() => true);
      const order = rig.calls.map((c) => c.cmd);
      const expected = checks ? ['set_menu_language', 'update_check', 'table_info'] : ['set_menu_language', 'table_info'];
      assert.deepEqual(order, expected, JSON.stringify(storage));
      assert.deepEqual(rig.callsOf('set_menu_language'), [{ lang: 'fr', autoUpdate: checks === 1 }]);
      // The silent check that finds nothing says nothing.
      assert.deepEqual(await rig.toasts(), []);
    });
  }
});

test('failures at boot are silent: menu bar, start-up check, table summary', async () => {
  const handlers = {
    set_menu_language: () => {
      throw rejectWith({ code: 'other', detail: 'aucune barre de menus' });
    },
    update_check: () => {
      throw rejectWith({ code: 'updaterNotConfigured', detail: 'x' });
    },
    table_info: () => {
      throw rejectWith('invalid reply');
    },
  };
  await withPage({ storage: { autoUpdate: '1' }, handlers }, async (rig) => {
    await waitFor(() => Object.keys(handlers).every((cmd) => rig.callsOf(cmd).length > 0), 'the boot calls');
    await rig.settle();
    assert.deepEqual(await rig.shownToasts(), []);
    assert.equal(await rig.page.$eval('#table-chip', (e) => e.className), 'table-chip empty');
  });
});

test('the top bar: brand, four tabs, the table chip with its count', async () => {
  const handlers = { ...bootHandlers(), table_info: () => ({ count: 3, groups: [], ignored: 0 }) };
  await withPage({ handlers, locale: 'en-US' }, async (rig) => {
    await rig.page.waitForSelector('#table-chip:not(.empty)');
    const bar = await rig.page.evaluate(() => ({
      brand: document.querySelector('.brand').textContent,
      logo: !!document.querySelector('.brand .logo .icon-shield'),
      tabs: [...document.querySelectorAll('.tabs .tab')].map((t) => [
        t.textContent,
        t.classList.contains('on'),
        t.getAttribute('aria-selected'),
        t.querySelector('svg').getAttribute('class'),
      ]),
      chip: document.querySelector('#table-chip').textContent,
      title: document.querySelector('#table-chip').title,
      lock: !!document.querySelector('#table-chip .icon-lock'),
    }));
    assert.equal(bar.brand, 'Velisk');
    assert.equal(bar.logo, true);
    assert.deepEqual(bar.tabs, [
      [text('en', 'nav.anonymize'), true, 'true', 'icon icon-shield'],
      [text('en', 'nav.reidentify'), false, 'false', 'icon icon-undo'],
      [text('en', 'nav.words'), false, 'false', 'icon icon-words'],
      [text('en', 'nav.profiles'), false, 'false', 'icon icon-profile'],
    ]);
    assert.equal(bar.chip, pluralText('en', 'table.count', 3));
    assert.equal(bar.title, text('en', 'table.view'));
    assert.equal(bar.lock, true);
    await rig.page.click('#tab-words');
    assert.deepEqual(
      await rig.page.$$eval('.tabs .tab.on', (tabs) => tabs.map((t) => t.id)),
      ['tab-words'],
    );
  });
});

test('the empty table chip opens nothing', async () => {
  await withPage({}, async (rig) => {
    assert.equal(await rig.page.$eval('#table-chip', (e) => e.className), 'table-chip empty');
    const before = rig.calls.length;
    await rig.page.click('#table-chip');
    await rig.settle();
    assert.equal(rig.calls.length, before);
    assert.equal(await rig.page.$('.overlay'), null);
  });
});
