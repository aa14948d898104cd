// The message of a file that the core refused to open: the page's message for
// its code (with the cause the core names, for a code that shows one); a code
// without a message gets the generic one, never the bare key nor the core's
// French detail.
import { translate } from '../../../i18n/index.js';
import { knownCodeMessage } from '../../../text/errors.js';

export function refusalMessage(error) {
  return knownCodeMessage(error) ?? translate('errors.other');
}
