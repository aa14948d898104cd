// The two message tables and the formats of the page's texts.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fr from '../../../ui/src/i18n/fr.js';
import en from '../../../ui/src/i18n/en.js';
import { translate, plural, setLanguage, formatNumber, formatSize, APP_NAME } from '../../../ui/src/i18n/index.js';

afterEach(() => setLanguage('fr'));

// Every key the page relies on, by group; "+" marks a plural pair (.one / .other).
const GROUPS = {
  common: 'close cancel ok continue back loading',
  nav: 'anonymize reidentify words profiles',
  steps: 'import columns export',
  filters: 'data all encrypted tables',
  eol: 'CRLF LF CR mixte',
  import: 'added+ repaired+ normalized openTitle pasteTitle pasteHelp pastePlaceholder pastedName dropTitle dropSub open paste selectDoc lines+ active remove privacy privacyCrashOff multiHelp',
  sep: 'label auto tab semicolon comma pipe spaces2 spaces1 custom fixed customPlaceholder detected',
  columns: 'splitTitle hasHeader headerSuspect quotes skipLines records+ cols+ irregular+ regular irregularRow optionsTitle normalize normalizeHelp global globalHelp globalHelpJson words+ editWords colN previewTitle previewCount+ reload selected+ run runAll nothingSelected',
  fixed: 'heading title help count+ position clear',
  patterns: 'title help email emailHelp phoneFr phoneFrHelp iban ibanHelp nir nirHelp mac macHelp ip ipHelp',
  json: 'title count+ help field samples occurrences mode truncated',
  modes: 'choose columnMode columnModeN fieldMode keep numbering fakeMac fakeIp random_digits random_letters random_alnum mask fixed clear delete fixedDefault clearExample deleteExample notReversible shortText tooShort tooShortRandom textLabel textTitle textPlaceholder startLabel startTitle fixedLabel maskLabel useSuggestion macDetected ipDetected',
  export: 'doneToast+ cancelled progressName progressUnknown saveTitle saved unmappable saveAllTitle overwriteTitle overwriteHelp+ overwriteOk savedAll+ savedSome+ savedNone failed failReason.noSpace failReason.readOnly failReason.permissionDenied failReason.fileNotFound saveAll nothingToCopy copied copy save overflow+ irregular+ irregularHelp irregularRemove+ irregularKeep unrecognizedAlert+ unrecognizedHelp unrecognizedReplace unrecognizedKeep unrecognizedReplaced+ unrecognizedKept+ masked unrecognizedShort+ unrecognizedMasked+ irregularRemoved+ irregularKept+ truncated backToColumns otherFiles stats.cells+ stats.cleared+ stats.deleted+ stats.global+ stats.words+ stats.patterns+ stats.newEntries+ stats.size',
  table: 'title count+ keepPrivate saveEncrypted saveCsv view new projectHelp empty encryptTitle encryptHelp saveTitle saved savedEncrypted openTitle replaceTitle replaceHelp replaceOk decryptTitle decryptHelp loaded+ newTitle newHelp newOk newDone kindNum kindRand kind_mot kind_mac kind_ip kind_eui64 ignoredSame+ viewLimit colReplacement colOriginal colKind',
  history: 'nothingUndo nothingRedo',
  password: 'placeholder repeat empty mismatch short warning',
  reid: 'title help noTableShort openTable inputTitle importFile placeholder run outputTitle outputPlaceholder replaced+ unknown+ near+ ambiguous+ shared+ emptyInput noTable openTitle saveTitle saved',
  words: 'title help wordPlaceholder replacementPlaceholder remove empty duplicate add ignoreCase ignoreCaseHelp note autosaved back',
  profiles: 'title help import saveTitle namePlaceholder save saveNote listTitle empty apply export delete applyNamed exportNamed deleteNamed deleteTitle deleteHelp nameMissing saved applied exportTitle exported importTitle imported columns+ fields+ patterns+ words+',
  errors: 'fileNotFound permissionDenied io notFound cancelled needPassword wrongPassword emptyPassword corrupted badTable badJson badProfile tooBig clipboard irregularPending unrecognizedPending pathNotAllowed detail other updaterNotConfigured update noColumns',
  guide: 'title s1Title s1 s2Title s2 s3Title s3 s4Title s4 s5Title s5 s6Title s6',
  about: 'title text privacy privacyCrashOff crashReportsOn',
  update: 'autoOn autoOff upToDate available text later install downloading',
  retrieve: 'title all none header noHeader format format_csv formatHelp_csv format_excel formatHelp_excel format_markdown formatHelp_markdown save copy_excel copy_markdown copiedExcel copiedMarkdown noColumn noColumnIn free json saveJson',
};
const EXTRA_KEYS = ['about.legal'];

function listedKeys() {
  const keys = [];
  for (const [group, names] of Object.entries(GROUPS)) {
    for (const name of names.split(' ')) {
      if (name.endsWith('+')) keys.push(`${group}.${name.slice(0, -1)}.one`, `${group}.${name.slice(0, -1)}.other`);
      else keys.push(`${group}.${name}`);
    }
  }
  return keys;
}

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test('both tables hold the 408 listed entries and the legal-notice label, nothing else', () => {
  const listed = listedKeys();
  assert.equal(listed.length, 408);
  const expected = [...listed, ...EXTRA_KEYS].sort();
  assert.deepEqual(Object.keys(fr).sort(), expected);
  assert.deepEqual(Object.keys(en).sort(), expected);
});

test('every entry is a non-empty text with the same placeholders in both languages', () => {
  for (const key of Object.keys(fr)) {
    assert.equal(typeof fr[key], 'string', key);
    assert.ok(fr[key].trim() && en[key].trim(), key);
    assert.deepEqual(placeholders(fr[key]), placeholders(en[key]), key);
  }
  // Each plural pair is whole, and its plural form shows the count.
  for (const key of Object.keys(fr).filter((k) => k.endsWith('.one'))) {
    const other = key.replace(/one$/, 'other');
    assert.ok(fr[other]?.includes('{n}') && en[other]?.includes('{n}'), other);
  }
});

test('no text describes another platform than this one', () => {
  // Windows stays only as the name of an encoding and of a line-ending style.
  const allowed = new Set(['export.unmappable', 'eol.CRLF']);
  for (const table of [fr, en]) {
    for (const [key, text] of Object.entries(table)) {
      assert.doesNotMatch(text, /WebView2|Win\+V|macOS|Microsoft/i, key);
      if (!allowed.has(key)) assert.doesNotMatch(text, /Windows/i, key);
    }
  }
  assert.match(fr['export.unmappable'], /Windows-1252/);
});

test('French typography: narrow no-break spaces before : ; ? ! % and inside « », English straight quotes', () => {
  for (const [key, text] of Object.entries(fr)) {
    assert.doesNotMatch(text, /[ \u00a0][:;?!%]/, key);
    assert.doesNotMatch(text, /« | »/, key);
    assert.doesNotMatch(text, /"/, key);
  }
  for (const [key, text] of Object.entries(en)) {
    assert.doesNotMatch(text, /[«»“”]/, key);
  }
  assert.equal(fr['sep.detected'], 'Détecté\u202f: {sep} (fiabilité {pct}\u202f%)');
});

test('translate fills {app} and the values, falls back to French, then to the key', () => {
  assert.equal(translate('columns.run'), `Je lance ${APP_NAME}`);
  assert.equal(translate('update.upToDate', { v: '1.3.0' }), 'Velisk est à jour (version 1.3.0).');
  assert.equal(translate('errors.badTable'), 'Ce fichier n\'est pas une table de correspondance de Velisk.');
  // A number given to translate is written as it is, not formatted.
  assert.equal(translate('columns.colN', { n: 12345 }), 'Colonne 12345');
  assert.equal(translate('table.kind_inconnu'), 'table.kind_inconnu');
  setLanguage('en');
  assert.equal(translate('columns.run'), 'Run Velisk');
  assert.equal(translate('table.kind_inconnu'), 'table.kind_inconnu');
  // A text missing from the English table is shown in French.
  const saved = en['steps.import'];
  delete en['steps.import'];
  try {
    assert.equal(translate('steps.import'), 'Importer');
  } finally {
    en['steps.import'] = saved;
  }
  // Names of the object's prototype are not texts.
  assert.equal(translate('constructor'), 'constructor');
});

test('plural: 0 and above 1 take the other form, the count in the language\'s format', () => {
  const cases = [
    ['fr', 0, '0 correspondances'],
    ['fr', 1, '1 correspondance'],
    ['fr', 2, '2 correspondances'],
    ['fr', 1234, '1\u202f234 correspondances'],
    ['en', 0, '0 entries'],
    ['en', 1, '1 entry'],
    ['en', 1234, '1,234 entries'],
  ];
  for (const [lang, n, text] of cases) {
    setLanguage(lang);
    assert.equal(plural('table.count', n), text, `${lang} ${n}`);
  }
  setLanguage('fr');
  assert.equal(plural('import.repaired', 3, { name: 'a.csv' }).slice(0, 25), 'a.csv\u202f: 3 caractères illi');
});

test('numbers and sizes in both languages', () => {
  assert.equal(formatNumber(1234567.5), '1\u202f234\u202f567,5');
  const cases = [
    [0, '0 o', '0 B'],
    [1023, '1\u202f023 o', '1,023 B'],
    [1024, '1 Ko', '1 KB'],
    [1536, '1,5 Ko', '1.5 KB'],
    [1048575, '1 Mo', '1 MB'],
    [1048576, '1 Mo', '1 MB'],
    [5 * 1024 ** 3, '5 Go', '5 GB'],
    [3 * 1024 ** 4, '3\u202f072 Go', '3,072 GB'],
  ];
  for (const [bytes, french, english] of cases) {
    setLanguage('fr');
    assert.equal(formatSize(bytes), french, `${bytes} fr`);
    setLanguage('en');
    assert.equal(formatSize(bytes), english, `${bytes} en`);
  }
});

test('the views\' own texts exist in both languages; the restored text\'s copy never sends it to the AI', async () => {
  const { extraTexts } = await import('../../../ui/src/i18n/extra/index.js');
  assert.deepEqual(Object.keys(extraTexts.en).sort(), Object.keys(extraTexts.fr).sort());
  for (const key of Object.keys(extraTexts.fr)) {
    assert.deepEqual(placeholders(extraTexts.fr[key]), placeholders(extraTexts.en[key]), key);
    // An English text that is the French one is a text left untranslated.
    if (key !== 'about.version') assert.notEqual(extraTexts.en[key], extraTexts.fr[key], key);
  }
  for (const lang of ['fr', 'en']) {
    setLanguage(lang);
    const copied = translate('reid.copied');
    assert.notEqual(copied, 'reid.copied', lang);
    assert.notEqual(copied, translate('export.copied'), lang);
    assert.doesNotMatch(copied, /\b(IA|AI)\b|conversation|coll|paste/i, lang);
  }
});
