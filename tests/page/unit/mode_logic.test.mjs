// The column mode editor's choices: numbering texts, warnings, examples, masks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { numberingText } from '../../../ui/src/views/anonymize/columns/numbering_prefix.js';
import {
  modeForOption, modeOption, modeLabelKey, modeWarning, modeExample, maskChar, modeSuggestion,
} from '../../../ui/src/views/anonymize/columns/mode_logic.js';

test('a new numbering takes its text from the column', () => {
  const cases = [
    ['Prénom', 0, null, 'PRENOM_'],
    ['N° client', 3, null, 'NCLIENT_'],
    ['2024', 0, null, 'COL1_'],
    ['2024 ventes', 4, null, 'COL5_'],
    [null, 0, null, 'COL1_'],
    ['', 2, null, 'COL3_'],
    ['ABCDEFGHIJKLMNOPQRST', 0, null, 'ABCDEFGHIJKLMN_'],
    ['Éléonore-Zoé', 0, null, 'ELEONOREZOE_'],
    ['adresse', 0, { mac: true, ip: false }, 'MAC '],
    ['adresse', 0, { mac: false, ip: true }, 'IP '],
    ['日本', 1, null, 'COL2_'],
  ];
  for (const [name, index, hint, expected] of cases) {
    assert.equal(numberingText(name, index, hint), expected, `${name} at ${index}`);
  }
});

test('each option produces its mode, and a mode shows as its option', () => {
  const context = { name: 'Nom', index: 0, hint: null, fixedDefault: 'ANONYME' };
  assert.equal(modeForOption('keep', null, context), null);
  assert.deepEqual(modeForOption('numbering', null, context), { type: 'numbering', text: 'NOM_', start: 1 });
  const numbering = { type: 'numbering', text: 'CLIENT_', start: 40 };
  assert.equal(modeForOption('numbering', numbering, context), numbering, 'an existing numbering is kept');
  assert.deepEqual(modeForOption('random:letters', null, context), { type: 'random', charset: 'letters' });
  assert.deepEqual(modeForOption('mask', null, context), { type: 'mask', ch: 'X' });
  assert.deepEqual(modeForOption('fixed', null, context), { type: 'fixed', value: 'ANONYME' });
  assert.deepEqual(modeForOption('delete', null, context), { type: 'delete' });
  assert.equal(modeOption(null), 'keep');
  assert.equal(modeOption({ type: 'random', charset: 'alnum' }), 'random:alnum');
  assert.equal(modeOption({ type: 'fakeIp' }), 'fakeIp');
  assert.equal(modeLabelKey('random:digits'), 'modes.random_digits');
});

test('the warning line shows the first warning that applies', () => {
  const numbering = (text, start) => ({ type: 'numbering', text, start });
  const random = (charset) => ({ type: 'random', charset });
  const cases = [
    [numbering('N', 1), [], 'modes.tooShort'],
    [numbering('CLIENT_', 1), [], null],
    [numbering('AB_', 100), [], 'modes.shortText'],
    [numbering('1234', 0), [], 'modes.tooShort'],
    [numbering('12345', 0), [], null],
    [numbering('ÉÉ_', 10), [], 'modes.shortText'],
    [numbering('日本語', 1), [], null],
    [random('digits'), ['12345', ''], 'modes.tooShortRandom'],
    [random('digits'), ['123456', '   '], null],
    [random('letters'), [' abc '], 'modes.tooShortRandom'],
    [random('alnum'), ['abcd'], null],
    [random('alnum'), ['😀😀😀😀'], null],
    [{ type: 'mask', ch: 'X' }, [], 'modes.notReversible'],
    [{ type: 'fixed', value: 'A' }, [], 'modes.notReversible'],
    [{ type: 'clear' }, [], 'modes.notReversible'],
    [{ type: 'delete' }, ['1'], 'modes.notReversible'],
    [{ type: 'fakeMac' }, ['1'], null],
    [null, ['1'], null],
  ];
  for (const [mode, samples, expected] of cases) {
    assert.equal(modeWarning(mode, samples), expected, JSON.stringify([mode, samples]));
  }
});

test('examples follow the mode', () => {
  const texts = { clear: 'vide', delete: 'supprimée' };
  assert.equal(modeExample({ type: 'numbering', text: 'C_', start: 7 }, texts), 'C_7, C_8, C_9…');
  assert.equal(modeExample({ type: 'numbering', text: 'C_', start: -4 }, texts), 'C_0, C_1, C_2…');
  assert.equal(modeExample({ type: 'mask', ch: 'X' }, texts), 'Dupont → XXXXXX');
  assert.equal(modeExample({ type: 'mask', ch: '😀' }, texts), 'Dupont → 😀😀😀😀😀😀');
  assert.equal(modeExample({ type: 'fixed', value: 'ANONYME' }, texts), '→ ANONYME');
  // The user's own text goes through `value`, the page's around it.
  const marked = { ...texts, value: (v) => `<${v}>` };
  assert.equal(modeExample({ type: 'numbering', text: 'C_', start: 7 }, marked), '<C_>7, <C_>8, <C_>9…');
  assert.equal(modeExample({ type: 'fixed', value: 'X' }, marked), '→ <X>');
  assert.equal(modeExample({ type: 'random', charset: 'digits' }, texts), 'Dupont → 482915');
  assert.equal(modeExample({ type: 'clear' }, texts), 'vide');
  assert.equal(modeExample(null, texts), null);
});

test('a mask is one character counted by code point', () => {
  assert.equal(maskChar('😀'), '😀');
  assert.equal(maskChar('😀abc'), '😀');
  assert.equal(maskChar('#'), '#');
  assert.equal(maskChar(''), 'X');
});

test('columns of addresses suggest the fake address until it is chosen', () => {
  assert.deepEqual(modeSuggestion({ mac: true, ip: false }, null), { option: 'fakeMac', key: 'modes.macDetected' });
  assert.equal(modeSuggestion({ mac: true, ip: false }, { type: 'fakeMac' }), null);
  assert.deepEqual(modeSuggestion({ mac: false, ip: true }, { type: 'fakeMac' }), { option: 'fakeIp', key: 'modes.ipDetected' });
  assert.equal(modeSuggestion({ mac: false, ip: false }, null), null);
  assert.equal(modeSuggestion(null, null), null);
});
