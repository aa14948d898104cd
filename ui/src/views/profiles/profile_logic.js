// Profiles: applying one over the page's defaults, naming its export, its summary.
import { defaultConfig } from '../../app/state.js';
import { translate, plural } from '../../i18n/index.js';

const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The settings a profile gives: the page's defaults, each member the profile
// has replacing the default's, the split merged member by member, and the six
// detections in the page's order (the profile's rule of a kind when it has one).
// Everything is copied, so editing the settings never edits a listed profile.
export function configFromProfile(profileConfig, defaults = defaultConfig()) {
  const given = isObject(profileConfig) ? profileConfig : {};
  const config = defaults;
  for (const key of Object.keys(defaults)) {
    if (key === 'split' || key === 'patterns') continue;
    if (given[key] !== undefined && given[key] !== null) config[key] = copy(given[key]);
  }
  if (isObject(given.split)) {
    for (const [key, value] of Object.entries(given.split)) {
      if (value !== undefined && value !== null) config.split[key] = copy(value);
    }
  }
  const rules = Array.isArray(given.patterns) ? given.patterns : [];
  config.patterns = defaults.patterns.map((rule) => {
    const own = rules.find((r) => isObject(r) && r.kind === rule.kind);
    return own ? { ...rule, ...copy(own) } : rule;
  });
  return config;
}

const KEPT = /[\p{Alphabetic}\p{Nd}\p{Nl}\p{No} _-]/u;

// The proposed file name of an exported profile, made as the core names the
// profile's own file: characters a file name may not hold ("/", ":", "?", …)
// become "_", so the dialog never gets a path or an unusable name.
export function profileExportName(name) {
  let base = '';
  for (const ch of String(name ?? '')) base += KEPT.test(ch) ? ch : '_';
  base = base.replace(/^ +| +$/g, '');
  if (base === '') base = 'profil';
  return `${Array.from(base).slice(0, 80).join('')}.json`;
}

const OPTIONS = new Set(['auto', 'tab', 'semicolon', 'comma', 'pipe', 'custom', 'fixed']);

// The option of the separator drop-down that shows a separator.
export function separatorOption(separator) {
  const kind = separator?.kind;
  if (kind === 'spaces') return Number(separator.min) >= 2 ? 'spaces2' : 'spaces1';
  return OPTIONS.has(kind) ? kind : 'auto';
}

// One line on a saved profile: its separator, then the counts it carries.
export function profileSummary(profile) {
  const config = isObject(profile?.config) ? profile.config : {};
  const count = (list) => (Array.isArray(list) ? list.length : 0);
  const parts = [translate(`sep.${separatorOption(config.split?.separator)}`)];
  const columns = count(config.columns);
  if (columns > 0) parts.push(plural('profiles.columns', columns));
  const fields = count(config.jsonRules);
  if (fields > 0) parts.push(plural('profiles.fields', fields));
  const patterns = Array.isArray(config.patterns) ? config.patterns.filter((p) => p?.enabled === true).length : 0;
  if (patterns > 0) parts.push(plural('profiles.patterns', patterns));
  const words = count(config.words);
  if (words > 0) parts.push(plural('profiles.words', words));
  return parts.join(' · ');
}
