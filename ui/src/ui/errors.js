// Turns a rejection of the core (error record or plain text) into a message.
import { translate } from '../i18n/index.js';

export function errorMessage(error) {
  if (error !== null && typeof error === 'object' && 'code' in error) return translate(`errors.${error.code}`);
  return `${translate('errors.other')} (${String(error)})`;
}
