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

// The system's (or the file check's) reason sits after the core's French
// wording, "…impossible : reason".
function reasonIn(detail) {
  const cut = detail.indexOf(' : ');
  return cut === -1 ? detail : detail.slice(cut + 3);
}

// The same steps with the tables given: `text(key)` is a message or undefined.
export function describeError(error, text) {
  const other = text('errors.other') ?? 'errors.other';
  if (isErrorRecord(error)) {
    const detail = error.detail === null || error.detail === undefined ? '' : String(error.detail);
    const message = text(`errors.${error.code}`);
    if (message === undefined) return `${other} (${detail})`;
    const because = (opening, reason) => `${opening} ${text('errors.detail') ?? 'errors.detail'} : ${reason}`;
    if (error.code === 'clipboard' && detail !== '') return because(message, reasonIn(detail));
    // The general message guesses at causes (a file open elsewhere, a full
    // disk); when the core names the cause (a folder, a FIFO, a read-only
    // disk), the page says what failed and shows that cause instead.
    if (error.code === 'io') {
      const reason = reasonIn(detail).trim();
      if (reason !== '') return because(text('errors.ioFailed') ?? message, reason);
    }
    return message;
  }
  return `${other} (${String(error)})`;
}

export function errorMessage(error) {
  return describeError(error, knownText);
}
