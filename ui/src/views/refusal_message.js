// The message of a file that the core refused to open: the page's own message
// for its code alone (no detail); a code without a message gets the generic
// one, never the bare key.
import { translate } from '../i18n/index.js';

export function refusalMessage(error) {
  const code = error !== null && typeof error === 'object' ? error.code : undefined;
  if (typeof code !== 'string' || code === '') return translate('errors.other');
  const key = `errors.${code}`;
  const text = translate(key);
  return text === key ? translate('errors.other') : text;
}
