// Menu events, keyboard routing and the context menu of the page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, bootHandlers, closeBrowser } from '../rig.mjs';
import { text } from '../texts.mjs';

after(closeBrowser);

// Everything a menu event could change.
const snapshot = (rig) =>
  rig.page.evaluate(() => ({
    app: document.getElementById('app').innerHTML,
    overlays: document.querySelectorAll('.overlay').length,
    toasts: document.querySelectorAll('.toast').length,
    lang: document.documentElement.lang,
    theme: document.documentElement.getAttribute('data-theme'),
    storage: JSON.stringify(Object.entries(localStorage).sort()),
  }));

test('a menu id the page does not know changes nothing', async () => {
  await withPage({}, async (rig) => {
    const before = await snapshot(rig);
    const calls = rig.calls.length;
    for (const id of ['quit', 'nonsense', 'view_', 'view_table_', 'lang_de', 'theme_blue', 'toString', '__proto__', 7, null, { id: 'open' }])
      await rig.event('menu', id);
    assert.deepEqual(await snapshot(rig), before);
    assert.equal(rig.calls.length, calls);
  });
});

test('menu ids: views, language and theme', async () => {
  await withPage({}, async (rig) => {
    const tab = () => rig.page.$eval('.tab.on', (e) => e.id);
    for (const view of ['words', 'reidentify', 'profiles', 'anonymize']) {
      await rig.event('menu', `view_${view}`);
      assert.equal(await tab(), `tab-${view}`);
    }
    await rig.event('menu', 'lang_en');
    assert.equal(await rig.page.evaluate(() => document.documentElement.lang), 'en');
    assert.equal(await rig.page.$eval('#tab-anonymize', (e) => e.textContent), text('en', 'nav.anonymize'));
    assert.equal(await rig.page.evaluate(() => localStorage.getItem('veilmaskwright.lang')), 'en');
    assert.deepEqual(rig.callsOf('set_menu_language').at(-1), { lang: 'en', autoUpdate: false });
    await rig.event('menu', 'lang_fr');
    assert.equal(await rig.page.evaluate(() => document.documentElement.lang), 'fr');
    assert.deepEqual(rig.callsOf('set_menu_language').at(-1), { lang: 'fr', autoUpdate: false });

    const theme = () =>
      rig.page.evaluate(() => [document.documentElement.getAttribute('data-theme'), localStorage.getItem('veilmaskwright.theme')]);
    await rig.event('menu', 'theme_dark');
    assert.deepEqual(await theme(), ['dark', 'dark']);
    await rig.event('menu', 'theme_light');
    assert.deepEqual(await theme(), ['light', 'light']);
    await rig.event('menu', 'theme_system');
    assert.deepEqual(await theme(), [null, 'system']);
  });
});

test('the start-up check toggles twice back to its first value, with two information toasts', async () => {
  await withPage({}, async (rig) => {
    await rig.event('menu', 'update_auto');
    await rig.event('menu', 'update_auto');
    assert.equal(await rig.page.evaluate(() => localStorage.getItem('veilmaskwright.autoUpdate')), '0');
    assert.deepEqual(rig.callsOf('set_menu_language').slice(1), [
      { lang: 'fr', autoUpdate: true },
      { lang: 'fr', autoUpdate: false },
    ]);
    assert.deepEqual(await rig.shownToasts(), [
      { kind: 'info', text: text('fr', 'update.autoOn') },
      { kind: 'info', text: text('fr', 'update.autoOff') },
    ]);
  });
});

test('Ctrl+Z and Ctrl+Y: settings undo outside text fields, the field\'s own inside', async () => {
  await withPage({}, async (rig) => {
    const nothingUndo = { kind: 'info', text: text('fr', 'history.nothingUndo') };
    const nothingRedo = { kind: 'info', text: text('fr', 'history.nothingRedo') };
    await rig.page.evaluate(() => {
      const fields = ['text', 'number', 'checkbox', 'radio'].map((type) => {
        const input = document.createElement('input');
        input.type = type;
        input.id = `key-${type}`;
        return input;
      });
      const area = document.createElement('textarea');
      area.id = 'key-area';
      document.body.append(...fields, area);
    });
    // [focused element, keys, toast expected]
    const cases = [
      ['#key-text', 'Control+z', null],
      ['#key-number', 'Control+y', null],
      ['#key-area', 'Control+Shift+Z', null],
      ['#key-checkbox', 'Control+z', nothingUndo],
      ['#key-radio', 'Control+y', nothingRedo],
      ['#key-checkbox', 'Control+Shift+Z', nothingRedo],
      ['#key-checkbox', 'Meta+z', nothingUndo],
      ['#key-checkbox', 'Control+Shift+Y', nothingRedo],
      ['body', 'Control+z', nothingUndo],
      ['body', 'Shift+z', null],
      ['body', 'z', null],
    ];
    for (const [selector, keys, toast] of cases) {
      await rig.page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
      if (selector === 'body') await rig.page.evaluate(() => document.activeElement?.blur());
      else await rig.page.focus(selector);
      await rig.page.evaluate(() => {
        window.__prevented = null;
        const watch = (e) => {
          if (['Control', 'Meta', 'Shift'].includes(e.key)) return;
          window.__prevented = e.defaultPrevented;
          document.removeEventListener('keydown', watch);
        };
        document.addEventListener('keydown', watch);
      });
      await rig.page.keyboard.press(keys);
      assert.deepEqual(await rig.toasts(), toast ? [toast] : [], `${keys} in ${selector}`);
      assert.equal(await rig.page.evaluate(() => window.__prevented), toast !== null, `${keys} in ${selector}`);
    }
    // The key is compared whatever its case (Caps Lock gives "Z" without Shift).
    await rig.page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
    await rig.page.evaluate(() =>
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Z', ctrlKey: true, bubbles: true, cancelable: true })),
    );
    assert.deepEqual(await rig.toasts(), [nothingUndo]);
  });
});

test('the context menu is the web view\'s only on fields and inside preformatted blocks', async () => {
  await withPage({}, async (rig) => {
    const allowed = await rig.page.evaluate(() => {
      const pre = document.createElement('pre');
      pre.innerHTML = '<span id="in-pre">a</span>';
      const input = document.createElement('input');
      const area = document.createElement('textarea');
      const div = document.createElement('div');
      document.body.append(pre, input, area, div);
      const opens = (target) => target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
      return [opens(document.getElementById('in-pre')), opens(input), opens(area), opens(div), opens(document.querySelector('#table-chip'))];
    });
    assert.deepEqual(allowed, [true, true, true, false, false]);
  });
});

test('a drag over the window marks the drop zone and the body; a drop opens the paths', async () => {
  await withPage({}, async (rig) => {
    await rig.page.evaluate(() => {
      const zone = document.createElement('div');
      zone.id = 'dropzone';
      document.body.append(zone);
    });
    const marks = () =>
      rig.page.evaluate(() => [document.getElementById('dropzone').classList.contains('over'), document.body.classList.contains('dragging')]);
    await rig.event('drag-enter', { paths: ['/tmp/a.csv'] });
    assert.deepEqual(await marks(), [true, true]);
    await rig.event('drag-leave', { paths: [] });
    assert.deepEqual(await marks(), [false, false]);
    await rig.event('drag-over', { paths: [] });
    assert.deepEqual(await marks(), [true, true]);
    await rig.event('drag-drop', { paths: ['/tmp/a.csv'] });
    assert.deepEqual(await marks(), [false, false]);
  });
});

test('every menu id of the native menu is heard without a failure', async () => {
  const ids = [
    'open', 'paste', 'save', 'new_project', 'import_table', 'export_table', 'undo', 'redo', 'copy_result',
    'view_anonymize', 'view_reidentify', 'view_words', 'view_profiles', 'view_table',
    'lang_fr', 'lang_en', 'theme_system', 'theme_light', 'theme_dark',
    'guide', 'about', 'update_check', 'update_auto',
  ];
  assert.equal(ids.length, 23);
  const handlers = { update_check: () => null, app_info: () => ({ name: 'Velisk', version: '1.3.0', copyright: '', crashReports: 'off' }) };
  await withPage({ handlers: { ...bootHandlers(), ...handlers } }, async (rig) => {
    for (const id of ids) await rig.event('menu', id);
    await rig.page.waitForFunction(() => document.querySelectorAll('.overlay').length >= 2);
    // The last view asked for and the last language and theme hold.
    assert.equal(await rig.page.$eval('.tab.on', (e) => e.id), 'tab-profiles');
    assert.equal(await rig.page.evaluate(() => document.documentElement.lang), 'en');
    assert.equal(await rig.page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
  });
});
