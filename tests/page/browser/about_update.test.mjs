// The guide, the About dialog and the update check with its dialog.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, bootHandlers, closeBrowser, rejectWith } from '../rig.mjs';
import { text } from '../texts.mjs';

after(closeBrowser);

const appInfo = (crashReports = 'off', copyright = '© 2026 <b>Velisk</b>') => () => ({
  name: 'Velisk',
  version: '1.3.0',
  copyright,
  crashReports,
});

// The page with these commands answered beside the boot calls.
const withCommands = (handlers, fn, options = {}) =>
  withPage({ handlers: { ...bootHandlers(), ...handlers }, ...options }, fn);

const modalTexts = (rig) =>
  rig.page.$$eval('.overlay .modal', (boxes) =>
    boxes.map((b) => ({
      title: b.querySelector('.modal-head h2').textContent,
      paragraphs: [...b.querySelectorAll('.modal-body p, .modal-body h2, .modal-body h3, .modal-body pre')].map((p) => p.textContent),
      buttons: [...b.querySelectorAll('.modal-foot button')].map((e) => e.textContent),
    })),
  );

test('the guide: six sections, headings and paragraphs in order, one Close button', async () => {
  await withCommands({}, async (rig) => {
    await rig.event('menu', 'guide');
    const [guide] = await modalTexts(rig);
    const expected = [];
    for (let k = 1; k <= 6; k++) expected.push(text('fr', `guide.s${k}Title`), text('fr', `guide.s${k}`));
    assert.deepEqual(guide, { title: text('fr', 'guide.title'), paragraphs: expected, buttons: [text('fr', 'common.close')] });
    assert.equal(await rig.page.$eval('.modal', (m) => m.className), 'modal wide');
  });
});

test('a dialog closed after a render gives the focus back to the new element of its opener\'s id', async () => {
  await withCommands({}, async (rig) => {
    await rig.page.focus('#tab-words');
    await rig.event('menu', 'guide');
    await rig.page.waitForFunction(() => document.activeElement.closest('.modal'));
    await rig.event('menu', 'view_reidentify');
    await rig.page.keyboard.press('Escape');
    assert.equal(await rig.page.evaluate(() => document.activeElement.id), 'tab-words');
    assert.equal(await rig.page.$('.overlay'), null);
  });
});

test('About: version, privacy note by crash-report state, the copyright line in the page\'s language, legal page', async () => {
  const cases = [
    ['off', 'about.privacyCrashOff', false],
    ['on', 'about.privacy', true],
    ['unknown', 'about.privacy', false],
  ];
  for (const [state, privacy, warning] of cases) {
    await withCommands({ app_info: appInfo(state) }, async (rig) => {
      await rig.event('menu', 'about');
      await rig.page.waitForSelector('.modal');
      const [about] = await modalTexts(rig);
      assert.equal(about.title, text('fr', 'about.title'));
      const expected = [
        'Velisk',
        text('fr', 'about.version', { v: '1.3.0' }),
        text('fr', 'about.text'),
        text('fr', privacy),
        ...(warning ? [text('fr', 'about.crashReportsOn')] : []),
        text('fr', 'about.copyright'),
      ];
      assert.deepEqual(about.paragraphs, expected, state);
      assert.equal(await rig.page.$('.modal-body b'), null);
      assert.equal(await rig.page.$('.about-crash .icon-alert') !== null, warning);
    });
  }
  // The English About is English throughout, whatever line the core holds.
  await withCommands({ app_info: appInfo('off', '© 2026 Velisk. Tous droits réservés.') }, async (rig) => {
    await rig.event('menu', 'about');
    await rig.page.waitForSelector('.modal');
    const [about] = await modalTexts(rig);
    assert.equal(about.title, text('en', 'about.title'));
    assert.equal(about.paragraphs.at(-1), text('en', 'about.copyright'));
    assert.match(about.paragraphs.at(-1), /^© \d{4} Velisk\. All rights reserved\.$/);
    assert.equal(await rig.page.textContent('#about-legal'), text('en', 'about.legal'));
  }, { storage: { lang: 'en' } });
  // A build with no legal-notice address says so; it is no file error.
  await withCommands({ app_info: appInfo(), open_legal_url: () => { throw rejectWith({ code: 'notFound', detail: 'élément introuvable' }); } }, async (rig) => {
    await rig.event('menu', 'about');
    await rig.page.click('#about-legal');
    await rig.page.waitForSelector('.toast');
    assert.equal(rig.callsOf('open_legal_url').length, 1);
    assert.deepEqual(await rig.toasts(), [{ kind: 'info', text: text('fr', 'about.noLegal') }]);
  });
  // Any other failure to open it is shown as the failure it is.
  await withCommands({ app_info: appInfo(), open_legal_url: () => { throw rejectWith({ code: 'other', detail: 'pas de navigateur' }); } }, async (rig) => {
    await rig.event('menu', 'about');
    await rig.page.click('#about-legal');
    await rig.page.waitForSelector('.toast.error');
  });
  // Without app_info the dialog still opens; the state is undetermined.
  await withCommands({}, async (rig) => {
    await rig.event('menu', 'about');
    await rig.page.waitForSelector('.modal');
    const [about] = await modalTexts(rig);
    assert.deepEqual(about.paragraphs, ['Velisk', text('fr', 'about.text'), text('fr', 'about.privacy'), text('fr', 'about.copyright')]);
  });
});

test('update check from the menu: up to date, not configured, failing', async () => {
  await withCommands({ app_info: appInfo(), update_check: () => null }, async (rig) => {
    await rig.event('menu', 'update_check');
    await rig.page.waitForSelector('.toast');
    assert.deepEqual(await rig.toasts(), [{ kind: 'ok', text: text('fr', 'update.upToDate', { v: '1.3.0' }) }]);
    if (text('fr', 'update.upToDate') !== 'update.upToDate')
      assert.equal((await rig.toasts())[0].text, 'Velisk est à jour (version 1.3.0).');
  });
  const notConfigured = { code: 'updaterNotConfigured', detail: 'mises à jour non configurées' };
  await withCommands({ update_check: () => { throw rejectWith(notConfigured); } }, async (rig) => {
    await rig.event('menu', 'update_check');
    await rig.page.waitForSelector('.toast');
    const toast = (await rig.toasts())[0];
    assert.equal(toast.kind, 'error');
    if (text('fr', 'errors.updaterNotConfigured') !== 'errors.updaterNotConfigured')
      assert.equal(toast.text, text('fr', 'errors.updaterNotConfigured'));
  });
  // The same check at boot says nothing.
  await withCommands({ update_check: () => { throw rejectWith(notConfigured); } }, async (rig) => {
    await rig.page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.equal(rig.callsOf('update_check').length, 1);
    assert.deepEqual(await rig.toasts(), []);
  }, { storage: { autoUpdate: '1' } });
});

test('an update: the dialog, notes as text, no notes block without notes', async () => {
  const offer = { version: '1.4.0', current: '1.3.0', notes: '<img src=x onerror="window.__pwned=1">\n- corrections' };
  await withCommands({ update_check: () => offer }, async (rig) => {
    await rig.event('menu', 'update_check');
    await rig.page.waitForSelector('.modal');
    const [dialog] = await modalTexts(rig);
    assert.deepEqual(dialog, {
      title: text('fr', 'update.available', { v: '1.4.0' }),
      paragraphs: [text('fr', 'update.text', { v: '1.4.0', current: '1.3.0' }), offer.notes, ''],
      buttons: [text('fr', 'update.later'), text('fr', 'update.install')],
    });
    assert.equal(await rig.page.$('.modal img'), null);
    assert.equal(await rig.page.evaluate(() => window.__pwned), undefined);
  });
  await withCommands({ update_check: () => ({ ...offer, notes: null }) }, async (rig) => {
    await rig.event('menu', 'update_check');
    await rig.page.waitForSelector('.modal');
    assert.equal(await rig.page.$('.modal pre'), null);
  });
});

test('Install twice starts one installation, even from a second dialog; Later is inert until it fails', async () => {
  let fail;
  const installs = [];
  const handlers = {
    update_check: () => ({ version: '1.4.0', current: '1.3.0', notes: null }),
    update_install: () => {
      installs.push(1);
      return new Promise((_, reject) => {
        fail = () => reject(rejectWith({ code: 'update', detail: 'signature invalide' }));
      });
    },
  };
  await withCommands(handlers, async (rig) => {
    await rig.event('menu', 'update_check');
    await rig.page.waitForSelector('.modal');
    const install = '.modal .modal-foot .btn.primary';
    await rig.page.click(install);
    await rig.page.click(install);
    assert.equal(await rig.page.$eval('.update-status', (e) => e.textContent), text('fr', 'update.downloading'));
    await rig.page.click('.modal .modal-foot .btn.ghost');
    assert.equal((await modalTexts(rig)).length, 1, 'Later is inert while installing');

    // Asked again, the check opens no second dialog behind the first: the
    // one open keeps the focus, and its installation stays the only one.
    await rig.page.evaluate(() => document.activeElement.blur());
    await rig.event('menu', 'update_check');
    await rig.page.waitForFunction(() => document.activeElement.closest('.modal') !== null);
    assert.equal((await modalTexts(rig)).length, 1);
    await rig.page.click(install);
    assert.equal(installs.length, 1);
    await rig.page.keyboard.press('Escape');
    assert.equal((await modalTexts(rig)).length, 0, 'Escape still closes');

    await rig.event('menu', 'update_check');
    await rig.page.waitForSelector('.modal');
    await rig.page.click(install);
    assert.equal(installs.length, 1);
    fail();
    await rig.page.waitForSelector('.toast.error');
    assert.equal(await rig.page.$eval('.update-status', (e) => e.textContent), '');
    await rig.page.click(install);
    assert.equal(installs.length, 2);
    fail();
    await rig.page.waitForFunction(() => document.querySelectorAll('.toast.error').length === 2);
    await rig.page.click('.modal .modal-foot .btn.ghost');
    assert.equal((await modalTexts(rig)).length, 0);
  });
});
