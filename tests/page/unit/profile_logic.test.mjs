// Applying a profile over the page's defaults, the export name, the summary line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { configFromProfile, profileExportName, profileSummary, separatorOption } from '../../../ui/src/views/profiles/profile_logic.js';
import { defaultConfig } from '../../../ui/src/app/state.js';
import { setLanguage, translate, plural } from '../../../ui/src/i18n/index.js';

const KINDS = ['email', 'phoneFr', 'iban', 'nir', 'mac', 'ip'];

test('a profile without patterns or split gets the page defaults for them', () => {
  const config = configFromProfile({ normalize: true, words: [{ word: 'a', replacement: 'MOT_1' }] });
  const defaults = defaultConfig();
  assert.deepEqual(config.patterns, defaults.patterns);
  assert.deepEqual(config.split, defaults.split);
  assert.equal(config.normalize, true);
  assert.deepEqual(config.words, [{ word: 'a', replacement: 'MOT_1' }]);
  assert.deepEqual(config.columns, []);
});

test('the profile split replaces the default member by member', () => {
  const config = configFromProfile({ split: { separator: { kind: 'spaces', min: 3 }, skipLines: 2 } });
  assert.deepEqual(config.split, { separator: { kind: 'spaces', min: 3 }, hasHeader: true, skipLines: 2, quotes: true });
});

test('detections: the six kinds in the default order, the profile rule where it has one', () => {
  const email = { kind: 'email', enabled: true, text: 'MAIL_', start: 7 };
  const cases = [
    [[email], { email }],
    // other kinds dropped, the first rule of a kind kept, order of the defaults
    [[{ kind: 'ip', enabled: true, text: '', start: 1 }, { kind: 'sms', enabled: true }, email, { ...email, start: 9 }], { email, ip: { kind: 'ip', enabled: true, text: '', start: 1 } }],
    [[], {}],
  ];
  for (const [patterns, own] of cases) {
    const config = configFromProfile({ patterns });
    assert.deepEqual(config.patterns.map((p) => p.kind), KINDS);
    const defaults = defaultConfig().patterns;
    config.patterns.forEach((rule, i) => assert.deepEqual(rule, own[rule.kind] ?? defaults[i]));
  }
});

test('applied settings are a copy: editing them leaves the listed profile as it was', () => {
  const profile = { name: 'p', version: 1, config: { columns: [{ index: 0, name: null, mode: { type: 'clear' } }], split: { separator: { kind: 'fixed', positions: [4] } }, patterns: [{ kind: 'email', enabled: true, text: 'E', start: 1 }] } };
  const before = JSON.stringify(profile);
  const config = configFromProfile(profile.config);
  config.columns[0].mode.type = 'delete';
  config.split.separator.positions.push(9);
  config.patterns[0].enabled = false;
  assert.equal(JSON.stringify(profile), before);
});

test('the proposed export name is a usable file name', () => {
  const cases = [
    ['Clients 2024', 'Clients 2024.json'],
    ['RH/paie', 'RH_paie.json'],
    ['..\\..\\Windows\\system32', '______Windows_system32.json'],
    ['a:b*c?d"e<f>g|h', 'a_b_c_d_e_f_g_h.json'],
    ['  Été  ', 'Été.json'],
    ['   ', 'profil.json'],
    ['', 'profil.json'],
    ['x\ty\u0000z', 'x_y_z.json'],
    ['é'.repeat(90), `${'é'.repeat(80)}.json`],
  ];
  for (const [name, expected] of cases) assert.equal(profileExportName(name), expected, name);
  assert.equal(profileExportName('😀'.repeat(100)), `${'_'.repeat(80)}.json`);
});

test('separators show as their drop-down option; runs of spaces by their minimum', () => {
  const cases = [
    [{ kind: 'spaces', min: 3 }, 'spaces2'],
    [{ kind: 'spaces', min: 2 }, 'spaces2'],
    [{ kind: 'spaces', min: 1 }, 'spaces1'],
    [{ kind: 'custom', value: '#' }, 'custom'],
    [{ kind: 'fixed', positions: [] }, 'fixed'],
    [{ kind: 'semicolon' }, 'semicolon'],
    [undefined, 'auto'],
  ];
  for (const [separator, option] of cases) assert.equal(separatorOption(separator), option, JSON.stringify(separator));
});

test('the summary names the separator, then only the counts a profile has', () => {
  setLanguage('fr');
  const bare = { name: 'a', config: defaultConfig() };
  assert.equal(profileSummary(bare), translate('sep.auto'));

  const config = defaultConfig();
  config.split.separator = { kind: 'spaces', min: 3 };
  config.columns = [{ index: 0, name: null, mode: { type: 'clear' } }, { index: 2, name: 'b', mode: { type: 'delete' } }];
  config.patterns[1].enabled = true;
  config.words = [{ word: '', replacement: 'MOT_1' }];
  assert.equal(
    profileSummary({ name: 'b', config }),
    [translate('sep.spaces2'), plural('profiles.columns', 2), plural('profiles.patterns', 1), plural('profiles.words', 1)].join(' · '),
  );

  const json = { ...defaultConfig(), jsonRules: [{ path: 'a.b', mode: { type: 'clear' } }] };
  assert.equal(profileSummary({ name: 'c', config: json }), [translate('sep.auto'), plural('profiles.fields', 1)].join(' · '));
});
