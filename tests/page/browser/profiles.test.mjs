// The profiles view against a test bridge: listing, saving, applying,
// exporting, importing and deleting.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith } from '../rig.mjs';
import { openViews } from '../support/others_rig.mjs';
import { isolatedName, laidOutInOrder } from '../support/bidi_order.mjs';
import { defaultConfig } from '../../../ui/src/app/state.js';
import { setLanguage, translate } from '../../../ui/src/i18n/index.js';
import { profileSummary } from '../../../ui/src/views/profiles/profile_logic.js';

after(closeBrowser);
setLanguage('fr');

const KINDS = ['email', 'phoneFr', 'iban', 'nir', 'mac', 'ip'];
const settle = (rig) => rig.settle();

// A saved profile as the core lists it (every member written), then `over`.
function listed(name, over = {}) {
  return { name, version: 1, config: { ...defaultConfig(), split: { separator: { kind: 'auto' }, hasHeader: false, skipLines: 0, quotes: false }, patterns: [], ...over } };
}

async function profilesView(handlers = {}, options = {}) {
  const rig = await openViews({ handlers: { profiles_list: () => [], ...handlers }, ...options });
  await rig.show('profiles');
  await rig.page.waitForSelector('#profile-save');
  return rig;
}

const config = (rig) => rig.state(() => JSON.parse(JSON.stringify(window.__page.state.config)));

test('a profile name with a direction control is written out and leaves its toast in order', async () => {
  const rig = await profilesView({ profiles_list: () => [listed('RH\u202Eexport')] });
  try {
    await rig.page.waitForSelector('.profile-card');
    assert.deepEqual(await rig.page.locator('.profile-name-text').allTextContents(), ['RH[U+202E]export']);
    await rig.page.click('.profile-apply');
    await rig.page.waitForSelector('.toast.ok');
    assert.equal((await rig.shownToasts()).at(-1).text, translate('profiles.applied', { name: isolatedName('RH[U+202E]export') }));
    assert.equal(await laidOutInOrder(rig.page, '.toast.ok', ' appliqué.'), true);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('the list shows each profile with its summary; a failed listing shows an empty list', async () => {
  const spaced = listed('Aligné', { split: { separator: { kind: 'spaces', min: 3 } }, words: [{ word: '', replacement: 'MOT_1' }] });
  const marked = listed('<i>RH</i>');
  const rig = await profilesView({ profiles_list: () => [marked, spaced] });
  try {
    await rig.page.waitForSelector('.profile-card');
    // names are shown as text, whatever they hold
    assert.deepEqual(await rig.page.locator('.profile-name-text').allTextContents(), ['<i>RH</i>', 'Aligné']);
    assert.equal(await rig.page.locator('#app i').count(), 0);
    assert.deepEqual(await rig.page.locator('.profile-summary').allTextContents(), [profileSummary(marked), profileSummary(spaced)]);
    assert.ok((await rig.page.locator('.profile-summary').nth(1).textContent()).startsWith(translate('sep.spaces2')));
    assert.equal(rig.callsOf('profiles_list').length, 1);
  } finally {
    await rig.close();
  }

  const failing = await profilesView({
    profiles_list: () => {
      throw rejectWith({ code: 'io', detail: 'disque' });
    },
  });
  try {
    await failing.page.waitForSelector('#view-profiles .empty');
    assert.equal(failing.callsOf('profiles_list').length, 1);
    assert.match((await failing.shownToasts()).at(-1).kind, /\berror\b/);
    assert.deepEqual(failing.errors, []);
  } finally {
    await failing.close();
  }
});

test('a name of spaces only is refused before any call', async () => {
  const rig = await profilesView({ profile_save: () => null });
  try {
    await rig.page.fill('#profile-name', '   \u00a0 ');
    await rig.page.click('#profile-save');
    await rig.page.press('#profile-name', 'Enter');
    // Both refusals are warnings; the toasts shown are read, since a toast
    // leaves on its own timer.
    const toasts = await rig.waitShown('warn', 2);
    assert.deepEqual(rig.callsOf('profile_save'), []);
    {
      assert.match(toasts.at(-1).kind, /\bwarn\b/);
      assert.ok(toasts.at(-1).text.includes(translate('profiles.nameMissing')));
    }
  } finally {
    await rig.close();
  }
});

test('saving sends the trimmed name, version 1 and the settings, then lists again', async () => {
  let saved = [];
  const rig = await profilesView({ profiles_list: () => saved, profile_save: ({ profile }) => void (saved = [profile]) });
  try {
    await rig.page.waitForSelector('#view-profiles .empty');
    await rig.page.fill('#profile-name', '  Clients 2024 ');
    await rig.page.press('#profile-name', 'Enter');
    await rig.page.waitForSelector('.profile-card');
    const [{ profile }] = rig.callsOf('profile_save');
    assert.deepEqual(profile, { name: 'Clients 2024', version: 1, config: await config(rig) });
    assert.equal(rig.callsOf('profiles_list').length, 2);
    assert.equal(await rig.page.inputValue('#profile-name'), '');
  } finally {
    await rig.close();
  }
});

test('a failed save keeps the typed name', async () => {
  const rig = await profilesView({
    profile_save: () => {
      throw rejectWith({ code: 'permissionDenied', detail: 'x' });
    },
  });
  try {
    await rig.page.fill('#profile-name', 'garde');
    await rig.page.click('#profile-save');
    await settle(rig);
    await rig.page.evaluate(() => window.__page.render());
    assert.equal(await rig.page.inputValue('#profile-name'), 'garde');
    assert.equal(rig.callsOf('profiles_list').length, 1);
  } finally {
    await rig.close();
  }
});

test('applying fills the defaults around the profile, six detections in the default order', async () => {
  const email = { kind: 'email', enabled: true, text: 'COURRIEL_', start: 5 };
  const withEmail = listed('courriel', { patterns: [email], normalize: true });
  const bare = listed('nu', { columns: [{ index: 1, name: 'Nom', mode: { type: 'clear' } }] });
  delete bare.config.patterns;
  const rig = await profilesView({ profiles_list: () => [bare, withEmail] });
  try {
    await rig.page.waitForSelector('.profile-card');
    await rig.page.click('.profile-card:nth-child(1) .profile-apply');
    let now = await config(rig);
    assert.deepEqual(now.patterns, defaultConfig().patterns);
    assert.deepEqual(now.columns, [{ index: 1, name: 'Nom', mode: { type: 'clear' } }]);
    assert.deepEqual(now.split, { separator: { kind: 'auto' }, hasHeader: false, skipLines: 0, quotes: false });

    await rig.page.click('.profile-card:nth-child(2) .profile-apply');
    now = await config(rig);
    assert.deepEqual(now.patterns.map((p) => p.kind), KINDS);
    assert.deepEqual(now.patterns[0], email);
    assert.deepEqual(now.patterns.slice(1), defaultConfig().patterns.slice(1));
    assert.equal(now.normalize, true);
    assert.deepEqual(now.columns, []);

    // No document loaded: the view stays.
    assert.equal(await rig.state(() => window.__page.state.view), 'profiles');
    assert.ok((await rig.shownToasts()).at(-1).text.includes(translate('profiles.applied', { name: isolatedName('courriel') })));

    // Editing the applied settings leaves the listed profile as it was.
    await rig.page.evaluate(() => window.__page.state.config.patterns[0].start = 99);
    await rig.page.click('.profile-card:nth-child(2) .profile-apply');
    assert.equal((await config(rig)).patterns[0].start, 5);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('applying with documents loaded goes to step 2 and asks for a preview', async () => {
  const rig = await profilesView({ profiles_list: () => [listed('p')] });
  try {
    await rig.page.evaluate(() => {
      const { state } = window.__page;
      state.docs.push({ id: 1, name: 'a.csv', size: 3, kind: 'text', lines: 1 });
      state.activeId = 1;
      state.preview = { rows: [] };
      window.__previews = 0;
      window.__page.registerAction('loadPreview', () => (window.__previews += 1));
    });
    await rig.page.waitForSelector('.profile-card');
    await rig.page.click('.profile-apply');
    const after = await rig.state(() => {
      const { state } = window.__page;
      return { view: state.view, step: state.step, preview: state.preview, previews: window.__previews };
    });
    assert.deepEqual(after, { view: 'anonymize', step: 2, preview: null, previews: 1 });
  } finally {
    await rig.close();
  }
});

test('undo right after applying gives the previous settings back', async () => {
  const rig = await profilesView({ profiles_list: () => [listed('p', { normalize: true, words: [{ word: 'x', replacement: 'Y' }] })] });
  try {
    const before = await config(rig);
    await rig.page.waitForSelector('.profile-card');
    await rig.page.click('.profile-apply');
    assert.equal((await config(rig)).normalize, true);
    await rig.page.evaluate(() => window.__page.undo());
    assert.deepEqual(await config(rig), before);
  } finally {
    await rig.close();
  }
});

test('export proposes a usable file name and sends the profile as listed', async () => {
  const profile = listed('RH/paie: 2024?');
  let path = '/home/u/rh.json';
  const rig = await profilesView({ profiles_list: () => [profile], pick_save: () => path, profile_export: () => null });
  try {
    await rig.page.waitForSelector('.profile-card');
    await rig.page.click('.profile-export');
    await settle(rig);
    assert.deepEqual(rig.callsOf('pick_save'), [
      { title: translate('profiles.exportTitle'), defaultName: 'RH_paie_ 2024_.json', filters: [{ name: 'JSON', extensions: ['json'] }] },
    ]);
    assert.deepEqual(rig.callsOf('profile_export'), [{ path: '/home/u/rh.json', profile }]);
    path = null;
    await rig.page.click('.profile-export');
    await settle(rig);
    assert.equal(rig.callsOf('profile_export').length, 1);
  } finally {
    await rig.close();
  }
});

test('import lists again and leaves the current settings as they were', async () => {
  let saved = [];
  const imported = listed('importé', { normalize: true });
  const rig = await profilesView({
    profiles_list: () => saved,
    pick_files: () => ['/home/u/p.json'],
    profile_import: () => {
      saved = [imported];
      return imported;
    },
  });
  try {
    await rig.page.waitForSelector('#view-profiles .empty');
    const before = await config(rig);
    await rig.page.click('#profile-import');
    await rig.page.waitForSelector('.profile-card');
    const [ask] = rig.callsOf('pick_files');
    assert.deepEqual(ask, { title: translate('profiles.importTitle'), filters: [{ name: 'JSON', extensions: ['json'] }], multiple: false });
    assert.deepEqual(rig.callsOf('profile_import'), [{ path: '/home/u/p.json' }]);
    assert.equal(rig.callsOf('profiles_list').length, 2);
    assert.deepEqual(await config(rig), before);
    assert.ok((await rig.shownToasts()).at(-1).text.includes(translate('profiles.imported', { name: isolatedName('importé') })));
  } finally {
    await rig.close();
  }
});

test('a file too big to be a profile is refused by name, not with the clipboard message', async () => {
  const rig = await profilesView({
    pick_files: () => ['/home/u/enorme.json'],
    profile_import: () => {
      throw rejectWith({ code: 'tooBig', detail: 'fichier trop volumineux pour être un profil (plus de 30 Mio)' });
    },
  });
  try {
    await rig.page.click('#profile-import');
    const [shown] = await rig.waitShown('error');
    assert.equal(shown.text, translate('profiles.fileTooBig'));
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('delete asks first; declined, nothing is deleted', async () => {
  let saved = [listed('vieux')];
  const rig = await profilesView({ profiles_list: () => saved, profile_delete: () => void (saved = []) });
  try {
    await rig.page.waitForSelector('.profile-card');
    await rig.page.click('.profile-delete');
    {
      await rig.page.waitForSelector('.modal');
      assert.ok((await rig.page.textContent('.modal')).includes(translate('profiles.deleteHelp', { name: isolatedName('vieux') })));
      await rig.page.keyboard.press('Escape');
      await settle(rig);
      assert.deepEqual(rig.callsOf('profile_delete'), []);
      await rig.page.click('.profile-delete');
      await rig.page.click(`.modal .btn.danger`);
      await rig.page.waitForSelector('#view-profiles .empty');
      assert.deepEqual(rig.callsOf('profile_delete'), [{ name: 'vieux' }]);
    }
  } finally {
    await rig.close();
  }
});

test('a listing in flight when the list changes is not shown', async () => {
  let release;
  const first = new Promise((resolve) => (release = resolve));
  let calls = 0;
  const rig = await profilesView({
    profiles_list: () => (++calls === 1 ? first.then(() => [listed('ancien')]) : [listed('nouveau')]),
    profile_save: () => null,
  });
  try {
    await rig.page.fill('#profile-name', 'nouveau');
    await rig.page.click('#profile-save');
    await rig.page.waitForSelector('.profile-card');
    release();
    await settle(rig);
    assert.deepEqual(await rig.page.locator('.profile-name-text').allTextContents(), ['nouveau']);
  } finally {
    await rig.close();
  }
});
