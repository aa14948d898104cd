// Turns a rejection of the core (error record or plain text) into a message.
import { translate } from '../i18n/index.js';

// An error record has a member "code"; anything else is a plain text of the
// framework (bridge.js's isErrorRecord, kept here so this runs without a page).
const isErrorRecord = (value) => value !== null && typeof value === 'object' && 'code' in value;

// The message of `key`, or undefined when the tables have none (translate
// then gives the key back).
function knownText(key) {
  const text = translate(key);
  return text === key ? undefined : text;
}

// The same steps with the tables given: `text(key)` is a message or undefined.
export function describeError(error, text) {
  const other = text('errors.other') ?? 'errors.other';
  if (isErrorRecord(error)) {
    const detail = error.detail === null || error.detail === undefined ? '' : String(error.detail);
    const message = text(`errors.${error.code}`);
    if (message === undefined) return `${other} (${detail})`;
    if (error.code === 'clipboard' && detail !== '') {
      // The system's reason sits after the core's French wording.
      const cut = detail.indexOf(' : ');
      const reason = cut === -1 ? detail : detail.slice(cut + 3);
      return `${message} ${text('errors.detail') ?? 'errors.detail'} : ${reason}`;
    }
    return message;
  }
  return `${other} (${String(error)})`;
}

export function errorMessage(error) {
  return describeError(error, knownText);
}
