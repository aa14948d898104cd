// Pure pieces of the first two steps: separators, numbers, pasted names, rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { separatorOption, separatorForOption, SEPARATOR_OPTIONS, isDelimited } from '../../../ui/src/views/anonymize/columns/separator_options.js';
import { wholeNumber } from '../../../ui/src/views/anonymize/columns/numbers.js';
import { pastedName } from '../../../ui/src/views/anonymize/import/paste_name.js';
import { previewWidth, withColumnRule, withJsonRule, jsonFieldName } from '../../../ui/src/views/anonymize/columns/columns_logic.js';

test('each separator option sets its separator', () => {
  const none = { kind: 'auto' };
  const expected = {
    auto: { kind: 'auto' },
    tab: { kind: 'tab' },
    semicolon: { kind: 'semicolon' },
    comma: { kind: 'comma' },
    pipe: { kind: 'pipe' },
    spaces2: { kind: 'spaces', min: 2 },
    spaces1: { kind: 'spaces', min: 1 },
    custom: { kind: 'custom', value: '' },
    fixed: { kind: 'fixed', positions: [] },
  };
  assert.deepEqual(SEPARATOR_OPTIONS, Object.keys(expected));
  for (const option of SEPARATOR_OPTIONS) {
    const separator = separatorForOption(option, none);
    assert.deepEqual(separator, expected[option], option);
    assert.equal(separatorOption(separator), option, `${option} shows as itself`);
  }
});

test('custom and fixed keep their value only while the separator is of their kind', () => {
  assert.deepEqual(separatorForOption('custom', { kind: 'custom', value: '::' }), { kind: 'custom', value: '::' });
  assert.deepEqual(separatorForOption('custom', { kind: 'tab' }), { kind: 'custom', value: '' });
  const fixed = { kind: 'fixed', positions: [4, 9] };
  const again = separatorForOption('fixed', fixed);
  assert.deepEqual(again, fixed);
  assert.notEqual(again.positions, fixed.positions, 'the list is a copy');
  assert.deepEqual(separatorForOption('fixed', { kind: 'comma' }), { kind: 'fixed', positions: [] });
});

test('runs of spaces show by their minimum', () => {
  assert.equal(separatorOption({ kind: 'spaces', min: 3 }), 'spaces2');
  assert.equal(separatorOption({ kind: 'spaces', min: 2 }), 'spaces2');
  assert.equal(separatorOption({ kind: 'spaces', min: 1 }), 'spaces1');
  assert.equal(separatorOption({ kind: 'spaces', min: 0 }), 'spaces1');
  assert.equal(isDelimited({ kind: 'spaces', min: 2 }), false);
  assert.equal(isDelimited({ kind: 'fixed', positions: [] }), false);
  assert.equal(isDelimited({ kind: 'comma' }), true);
});

test('typed whole numbers', () => {
  const cases = [['-3', 0], ['abc', 0], ['', 0], ['2.7', 2], ['0', 0], ['12', 12], [' 5 ', 5], ['1e2', 100], [Infinity, 0]];
  for (const [typed, expected] of cases) assert.equal(wholeNumber(typed), expected, String(typed));
});

test('a pasted text is named by the count of names present', () => {
  const named = (...names) => names.map((name) => ({ name }));
  assert.equal(pastedName('texte_colle', []), 'texte_colle.txt');
  assert.equal(pastedName('texte_colle', named('texte_colle.txt')), 'texte_colle_2.txt');
  assert.equal(pastedName('texte_colle', named('a.csv', 'texte_colle_2.txt')), 'texte_colle_2.txt');
  assert.equal(pastedName('pasted_text', named('texte_colle.txt')), 'pasted_text.txt');
});

test('column rules stay one per index, sorted; keep removes', () => {
  const mode = { type: 'clear' };
  let rules = withColumnRule([], 4, 'Nom', mode);
  rules = withColumnRule(rules, 1, null, { type: 'fakeIp' });
  rules = withColumnRule(rules, 4, 'Nom', { type: 'delete' });
  assert.deepEqual(rules.map((r) => [r.index, r.mode.type]), [[1, 'fakeIp'], [4, 'delete']]);
  assert.deepEqual(withColumnRule(rules, 1, null, null).map((r) => r.index), [4]);
  let json = withJsonRule([], 'b', mode);
  json = withJsonRule(json, 'a', mode);
  json = withJsonRule(json, 'b', { type: 'delete' });
  assert.deepEqual(json.map((r) => r.path), ['a', 'b']);
});

test('preview width and JSON field names', () => {
  assert.equal(previewWidth({ maxCols: 7, header: ['a', 'b', 'c', 'd', 'e'] }), 7);
  assert.equal(previewWidth({ maxCols: 2, header: ['a', 'b', 'c'] }), 3);
  assert.equal(previewWidth({ maxCols: 2, header: null }), 2);
  // A record wider than the cells sent shows those cells only.
  assert.equal(previewWidth({ maxCols: 18_600_000, header: null }), 1000);
  assert.equal(jsonFieldName('clients[0].nom'), 'nom');
  assert.equal(jsonFieldName('liste[2]'), '2');
  assert.equal(jsonFieldName('[0]'), '0');
  assert.equal(jsonFieldName('a.b.c'), 'c');
});

test('a refused file is named with the page message of its code, or the generic one', async () => {
  const { refusalMessage } = await import('../../../ui/src/views/anonymize/import/refusal_message.js');
  const { translate, setLanguage } = await import('../../../ui/src/i18n/index.js');
  for (const lang of ['fr', 'en']) {
    setLanguage(lang);
    const generic = translate('errors.other');
    for (const error of [{ code: 'noSuchCode', detail: 'x' }, { code: 'toString' }, { code: '' }, {}, null, 'plain text']) {
      assert.equal(refusalMessage(error), generic, JSON.stringify(error));
    }
    const own = translate('errors.permissionDenied');
    if (own !== 'errors.permissionDenied') assert.equal(refusalMessage({ code: 'permissionDenied', detail: 'd' }), own);
    // A dropped folder or FIFO: the core's named cause, not a guess.
    for (const cause of ["c'est un dossier, pas un fichier", "ce n'est pas un fichier ordinaire"]) {
      const shown = refusalMessage({ code: 'io', detail: `erreur de lecture ou d'écriture : ${cause}` });
      const colon = { fr: '\u202f: ', en: ': ' }[lang];
      assert.equal(shown, `${translate('errors.ioFailed')} ${translate('errors.detail')}${colon}${cause}`);
    }
  }
  setLanguage('fr');
});
