// The page's own texts, read in Node from the same tables as the page, so that
// the page tests compare with what the page should show in either language.
import { translate, plural, setLanguage } from '../../ui/src/i18n/index.js';

export function text(lang, key, values) {
  setLanguage(lang);
  try {
    return translate(key, values);
  } finally {
    setLanguage('fr');
  }
}

export function pluralText(lang, key, n, values) {
  setLanguage(lang);
  try {
    return plural(key, n, values);
  } finally {
    setLanguage('fr');
  }
}

// True once the tables hold the key (until then the page shows the key).
export const hasText = (key) => translate(key) !== key;
