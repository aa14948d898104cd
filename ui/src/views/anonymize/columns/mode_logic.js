// The choices of the column mode editor, without any drawing: the options, the
// mode each one produces, its example and its warning.
import { numberingText } from './numbering_prefix.js';
import { wholeNumber } from './numbers.js';

export const MODE_OPTIONS = [
  'keep', 'numbering', 'fakeMac', 'fakeIp', 'random:digits', 'random:letters', 'random:alnum',
  'mask', 'fixed', 'clear', 'delete',
];

const IRREVERSIBLE = new Set(['mask', 'fixed', 'clear', 'delete']);

// Label key of an option: `modes.` + the option with ":" turned into "_".
export function modeLabelKey(option) {
  return `modes.${option.replace(':', '_')}`;
}

// The option a mode shows as (none is "keep").
export function modeOption(mode) {
  if (!mode) return 'keep';
  if (mode.type === 'random') return `random:${mode.charset}`;
  return MODE_OPTIONS.includes(mode.type) ? mode.type : 'keep';
}

// The mode an option produces; null for keep. `context`: {name, index, hint,
// fixedDefault} of the column or field.
export function modeForOption(option, current, context = {}) {
  switch (option) {
    case 'numbering':
      if (current?.type === 'numbering') return current;
      return { type: 'numbering', text: numberingText(context.name, context.index ?? 0, context.hint), start: 1 };
    case 'fakeMac':
    case 'fakeIp':
    case 'clear':
    case 'delete':
      return { type: option };
    case 'random:digits':
    case 'random:letters':
    case 'random:alnum':
      return { type: 'random', charset: option.slice('random:'.length) };
    case 'mask':
      return { type: 'mask', ch: 'X' };
    case 'fixed':
      return { type: 'fixed', value: context.fixedDefault ?? '' };
    default:
      return null;
  }
}

export function isReversible(mode) {
  return !!mode && !IRREVERSIBLE.has(mode.type);
}

// The first character of a typed mask, by code point (an emoji is one
// character); "X" when nothing was typed.
export function maskChar(text) {
  const first = Array.from(String(text ?? ''))[0];
  return first === undefined ? 'X' : first;
}

const chars = (text) => Array.from(String(text ?? '')).length;

const RANDOM_EXAMPLES = { digits: 'Dupont → 482915', letters: 'Dupont → KQWMZT', alnum: 'Dupont → A7K2P9' };

// The example line of a mode; `texts` gives the two worded examples
// {clear, delete} and `value`, what a text typed by the user is shown through
// (to keep it apart from the rest of the line). Null when no mode is set.
export function modeExample(mode, texts = {}) {
  if (!mode) return null;
  const value = texts.value ?? String;
  switch (mode.type) {
    case 'numbering': {
      const s = wholeNumber(mode.start);
      const text = value(mode.text);
      return `${text}${s}, ${text}${s + 1}, ${text}${s + 2}…`;
    }
    case 'fakeMac':
      return '3C:22:FB:A1:09:7E → 5A:91:0C:E4:2B:D3';
    case 'fakeIp':
      return '192.168.1.10 → 10.47.203.10';
    case 'random':
      return RANDOM_EXAMPLES[mode.charset] ?? RANDOM_EXAMPLES.alnum;
    case 'mask':
      return `Dupont → ${maskChar(mode.ch).repeat(6)}`;
    case 'fixed':
      return `→ ${value(mode.value)}`;
    case 'clear':
      return texts.clear ?? '';
    case 'delete':
      return texts.delete ?? '';
    default:
      return null;
  }
}

// A replacement this short is not restored on its own.
export function isTooShort(text) {
  const n = chars(text);
  return n < 4 || (n < 6 && /^[0-9]+$/.test(text));
}

function hasShortSample(samples, charset) {
  const limit = charset === 'digits' ? 6 : 4;
  return samples.some((sample) => {
    const n = chars(String(sample ?? '').trim());
    return n >= 1 && n < limit;
  });
}

// The message key of the one warning that applies first, or null.
export function modeWarning(mode, samples = []) {
  if (!mode) return null;
  if (IRREVERSIBLE.has(mode.type)) return 'modes.notReversible';
  if (mode.type === 'numbering' && isTooShort(`${mode.text}${wholeNumber(mode.start)}`)) return 'modes.tooShort';
  if (mode.type === 'random' && hasShortSample(samples, mode.charset)) return 'modes.tooShortRandom';
  if (mode.type === 'numbering' && (String(mode.text).match(/[\p{L}\p{N}]/gu) ?? []).length < 3) return 'modes.shortText';
  return null;
}

// The option suggested for a column holding addresses, while it is not the
// current one: {option: 'fakeMac' | 'fakeIp', key} or null.
export function modeSuggestion(hint, mode) {
  if (hint?.mac) return mode?.type === 'fakeMac' ? null : { option: 'fakeMac', key: 'modes.macDetected' };
  if (hint?.ip) return mode?.type === 'fakeIp' ? null : { option: 'fakeIp', key: 'modes.ipDetected' };
  return null;
}
