// The page's texts in French and English: translate(key, values), plural(key, n, values).
import fr from './fr.js';
import en from './en.js';
import { extraTexts } from './extra/index.js';

export const APP_NAME = 'Velisk';
const tables = { fr: { ...fr, ...extraTexts.fr }, en: { ...en, ...extraTexts.en } };
let current = 'fr';

export function setLanguage(lang) {
  current = lang === 'en' ? 'en' : 'fr';
}

export function language() {
  return current;
}

export function translate(key, values = {}) {
  let text = tables[current][key] ?? tables.fr[key] ?? key;
  text = text.replaceAll('{app}', APP_NAME);
  for (const [name, value] of Object.entries(values)) text = text.replaceAll(`{${name}}`, String(value));
  return text;
}

export function formatNumber(n) {
  return new Intl.NumberFormat(current).format(n);
}

export function plural(key, n, values = {}) {
  const form = n > 1 || n === 0 ? 'other' : 'one';
  return translate(`${key}.${form}`, { ...values, n: formatNumber(n) });
}
