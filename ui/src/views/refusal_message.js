// The message of a file that the core refused to open: the page's own message
// for its code alone (no detail), except a read or write failure whose cause
// the core names (a folder, a FIFO…); a code without a message gets the
// generic one, never the bare key.
import { translate } from '../i18n/index.js';
import { errorMessage } from '../ui/errors.js';

export function refusalMessage(error) {
  const code = error !== null && typeof error === 'object' ? error.code : undefined;
  if (typeof code !== 'string' || code === '') return translate('errors.other');
  if (code === 'io') return errorMessage(error);
  const key = `errors.${code}`;
  const text = translate(key);
  return text === key ? translate('errors.other') : text;
}
