// The separator drop-down of step 2: its options, in order, and the separator
// each one sets. Pure: also used by the profile summaries.
export const SEPARATOR_OPTIONS = ['auto', 'tab', 'semicolon', 'comma', 'pipe', 'spaces2', 'spaces1', 'custom', 'fixed'];

// The option a separator shows as ("spaces" splits by its minimum).
export function separatorOption(separator) {
  const kind = separator?.kind ?? 'auto';
  if (kind === 'spaces') return (separator.min ?? 0) >= 2 ? 'spaces2' : 'spaces1';
  return SEPARATOR_OPTIONS.includes(kind) ? kind : 'auto';
}

// The separator an option sets; custom and fixed keep their own value only
// when the current separator already is of that kind.
export function separatorForOption(option, current) {
  switch (option) {
    case 'spaces2':
      return { kind: 'spaces', min: 2 };
    case 'spaces1':
      return { kind: 'spaces', min: 1 };
    case 'custom':
      return { kind: 'custom', value: current?.kind === 'custom' ? String(current.value ?? '') : '' };
    case 'fixed':
      return { kind: 'fixed', positions: current?.kind === 'fixed' ? [...(current.positions ?? [])] : [] };
    case 'tab':
    case 'semicolon':
    case 'comma':
    case 'pipe':
      return { kind: option };
    default:
      return { kind: 'auto' };
  }
}

// The message key that names a separator (`sep.detected`, profile summaries).
export function separatorLabelKey(separator) {
  return `sep.${separatorOption(separator)}`;
}

// Quotes matter only to delimited splitting.
export function isDelimited(separator) {
  const kind = separator?.kind ?? 'auto';
  return kind !== 'spaces' && kind !== 'fixed';
}
