// The page's texts in French and English: translate(key, values), plural(key, n, values),
// and the number and size formats of the current language.
import fr from './fr.js';
import en from './en.js';
import { extraTexts } from './extra/index.js';

export const APP_NAME = 'Velisk';

// A view's own texts never shadow an entry of the main tables.
const tables = { fr: [fr, extraTexts.fr], en: [en, extraTexts.en] };
// Not in PageState: every text of the page, drawn or not, reads the language.
let current = 'fr';

function lookUp(lang, key) {
  const [main, extra] = tables[lang];
  return Object.hasOwn(main, key) ? main[key] : Object.hasOwn(extra, key) ? extra[key] : undefined;
}

// Formatters are costly to build and a render formats many numbers: one per language.
const numberFormats = {};
const sizeFormats = {};
const SIZE_UNITS = { fr: ['o', 'Ko', 'Mo', 'Go'], en: ['B', 'KB', 'MB', 'GB'] };

export function setLanguage(lang) {
  current = lang === 'en' ? 'en' : 'fr';
}

export function language() {
  return current;
}

export function translate(key, values = {}) {
  let text = lookUp(current, key) ?? lookUp('fr', key) ?? key;
  if (!text.includes('{')) return text;
  text = text.replaceAll('{app}', APP_NAME);
  for (const [name, value] of Object.entries(values ?? {})) text = text.replaceAll(`{${name}}`, String(value));
  return text;
}

// A label and what it introduces, with the language's colon: "Détail : …"
// (a narrow no-break space before it), "Detail: …". Joined, not substituted:
// either side may hold braces of its own (a file name).
export function labelled(label, body) {
  return `${label}${translate('common.colon')}${body}`;
}

export function formatNumber(n) {
  numberFormats[current] ??= new Intl.NumberFormat(current);
  return numberFormats[current].format(n);
}

// 0 takes the plural form in both languages ("0 correspondances", "0 entries").
export function plural(key, n, values = {}) {
  const form = n > 1 || n === 0 ? 'other' : 'one';
  return translate(`${key}.${form}`, { ...values, n: formatNumber(n) });
}

// Bytes as "1,5 Ko" / "1.5 KB": divided by 1,024 while a larger unit exists, no
// decimal for bytes and at most one otherwise.
export function formatSize(bytes) {
  const units = SIZE_UNITS[current];
  let value = Math.max(0, Number(bytes) || 0);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  // 1,048,575 bytes would round to "1 024 Ko": write it in the next unit.
  if (unit > 0 && unit < units.length - 1 && Math.round(value * 10) / 10 >= 1024) {
    value /= 1024;
    unit += 1;
  }
  if (unit === 0) return `${formatNumber(Math.round(value))} ${units[0]}`;
  sizeFormats[current] ??= new Intl.NumberFormat(current, { maximumFractionDigits: 1 });
  return `${sizeFormats[current].format(value)} ${units[unit]}`;
}
