// Every code the core can send has the page's message in both languages, read
// from the core's own rows so that a new code without a message fails here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import fr from '../../../ui/src/i18n/fr.js';
import en from '../../../ui/src/i18n/en.js';
import { extraTexts } from '../../../ui/src/i18n/extra/index.js';
import { ERROR_MESSAGES } from '../../../ui/src/text/errors.js';

const rowsFile = new URL('../../../src/app/error_codes.h', import.meta.url);
// X(name, form, "wording"): the name is the wire name.
const coreRows = [...readFileSync(rowsFile, 'utf8').matchAll(/^\s*X\((\w+),\s*(\w+),/gm)].map((m) => ({
  code: m[1],
  form: m[2],
}));

const tables = { fr: [fr, extraTexts.fr], en: [en, extraTexts.en] };
// The language's own text, without the French fallback of translate.
const ownText = (lang, key) => tables[lang].map((t) => (Object.hasOwn(t, key) ? t[key] : undefined)).find((t) => t);

test('the page has one row for each code of the core, and no other', () => {
  assert.ok(coreRows.length >= 20, `only ${coreRows.length} rows read from ${rowsFile.pathname}`);
  const codes = coreRows.map((r) => r.code);
  assert.equal(new Set(codes).size, codes.length);
  assert.deepEqual(Object.keys(ERROR_MESSAGES).sort(), [...codes].sort());
});

test('each code\'s messages exist in French and in English', () => {
  for (const { code } of coreRows) {
    const row = ERROR_MESSAGES[code];
    const keys = row.causeKey === undefined ? [row.key] : [row.key, row.causeKey, 'errors.detail'];
    for (const lang of Object.keys(tables))
      for (const key of keys) assert.ok(ownText(lang, key), `${code}: ${key} has no ${lang} text`);
  }
});

test('the page looks for a cause only where the core writes one after its wording', () => {
  const forms = Object.fromEntries(coreRows.map((r) => [r.code, r.form]));
  for (const [code, row] of Object.entries(ERROR_MESSAGES))
    if (row.causeKey !== undefined) assert.equal(forms[code], 'Cause', code);
});
