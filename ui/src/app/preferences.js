// The language and the theme of the page, and the stored start-up update flag.
import { readStored, writeStored } from './storage.js';
import { update } from './render.js';
import { registerAction } from './actions.js';
import { ACTION } from './action_names.js';
import { api } from '../host/page_bridge.js';
import { setLanguage, language } from '../i18n/index.js';

const THEMES = ['system', 'light', 'dark'];

// The stored language, else French when the web view's language is French.
export function startLanguage() {
  const stored = readStored('lang');
  if (stored !== null) return stored === 'en' ? 'en' : 'fr';
  const webView = String(globalThis.navigator?.language ?? '');
  return webView.toLowerCase().startsWith('fr') ? 'fr' : 'en';
}

export function startTheme() {
  const stored = readStored('theme');
  // A value this page never wrote counts as no choice.
  return THEMES.includes(stored) ? stored : 'system';
}

export function autoUpdateOn() {
  return readStored('autoUpdate') === '1';
}

export function applyLanguage(lang) {
  setLanguage(lang);
  document.documentElement.lang = language();
}

export function applyTheme(theme) {
  const root = document.documentElement;
  if (theme === 'light' || theme === 'dark') root.setAttribute('data-theme', theme);
  else root.removeAttribute('data-theme');
}

// The menu bar follows the page's language and the update mark; it is the
// native side's, so its failure changes nothing here.
export function syncMenu(autoUpdate = autoUpdateOn()) {
  try {
    api.setMenu(language(), autoUpdate).catch(() => {});
  } catch {
    // no bridge: nothing to rebuild
  }
}

export function chooseLanguage(lang) {
  update(() => {
    applyLanguage(lang);
    writeStored('lang', language());
  });
  syncMenu();
}

export function chooseTheme(theme) {
  if (!THEMES.includes(theme)) return;
  writeStored('theme', theme);
  applyTheme(theme);
}

registerAction(ACTION.language, chooseLanguage);
registerAction(ACTION.theme, chooseTheme);
