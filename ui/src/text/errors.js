// Turns a rejection of the core (error record or plain text) into a message.
import { translate } from '../i18n/index.js';

// One row for each code the core sends (src/app/error_codes.h holds the core's
// rows): the key of the page's message and, for a code whose detail carries a
// cause after the core's own wording, the key of the message that opens that
// cause. A read or write failure's general message guesses at causes (a file
// open elsewhere, a full disk): when the core names the cause (a folder, a
// FIFO, a read-only disk), the page says what failed and shows that cause.
export const ERROR_MESSAGES = Object.freeze({
  fileNotFound: { key: 'errors.fileNotFound' },
  permissionDenied: { key: 'errors.permissionDenied' },
  io: { key: 'errors.io', causeKey: 'errors.ioFailed' },
  notFound: { key: 'errors.notFound' },
  pathNotAllowed: { key: 'errors.pathNotAllowed' },
  cancelled: { key: 'errors.cancelled' },
  needPassword: { key: 'errors.needPassword' },
  wrongPassword: { key: 'errors.wrongPassword' },
  emptyPassword: { key: 'errors.emptyPassword' },
  corrupted: { key: 'errors.corrupted' },
  badTable: { key: 'errors.badTable' },
  badJson: { key: 'errors.badJson' },
  badProfile: { key: 'errors.badProfile' },
  tooBig: { key: 'errors.tooBig' },
  clipboard: { key: 'errors.clipboard', causeKey: 'errors.clipboard' },
  irregularPending: { key: 'errors.irregularPending' },
  unrecognizedPending: { key: 'errors.unrecognizedPending' },
  updaterNotConfigured: { key: 'errors.updaterNotConfigured' },
  update: { key: 'errors.update' },
  noColumns: { key: 'errors.noColumns' },
  other: { key: 'errors.other' },
});

// An error record has a member "code"; anything else is a plain text of the
// framework (bridge.js's isErrorRecord, kept here so this runs without a page).
const isErrorRecord = (value) => value !== null && typeof value === 'object' && 'code' in value;

// The row of a record's code, or undefined for a code the page does not know.
function rowOf(error) {
  return isErrorRecord(error) && Object.hasOwn(ERROR_MESSAGES, error.code) ? ERROR_MESSAGES[error.code] : undefined;
}

// The message of `key`, or undefined when the tables have none (translate
// then gives the key back).
function knownText(key) {
  const text = translate(key);
  return text === key ? undefined : text;
}

// For a code with a cause, the core writes its wording, " : " and the cause,
// and its wording holds no " : "; a detail without one is all cause.
function causeIn(detail) {
  const cut = detail.indexOf(' : ');
  return (cut === -1 ? detail : detail.slice(cut + 3)).trim();
}

const detailOf = (error) => (error.detail === null || error.detail === undefined ? '' : String(error.detail));

// The message of a known code's record, with `text(key)` a message or undefined.
function rowMessage(row, error, text) {
  const message = text(row.key) ?? row.key;
  if (row.causeKey === undefined) return message;
  const cause = causeIn(detailOf(error));
  if (cause === '') return message;
  const colon = text('common.colon') ?? ': ';
  return `${text(row.causeKey) ?? message} ${text('errors.detail') ?? 'errors.detail'}${colon}${cause}`;
}

// The page's message for a record of a code it knows, or undefined; `text(key)`
// is a message or undefined.
export function knownCodeMessage(error, text = knownText) {
  const row = rowOf(error);
  return row === undefined || text(row.key) === undefined ? undefined : rowMessage(row, error, text);
}

// The same steps as errorMessage with the tables given. A code the page has
// no message for, or a plain text of the framework, follows the generic opening.
export function describeError(error, text) {
  const known = knownCodeMessage(error, text);
  if (known !== undefined) return known;
  const other = text('errors.other') ?? 'errors.other';
  return `${other} (${isErrorRecord(error) ? detailOf(error) : String(error)})`;
}

export function errorMessage(error) {
  return describeError(error, knownText);
}
