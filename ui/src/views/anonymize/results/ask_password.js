// The password prompt of the mapping table. The password lives only in the
// dialog's inputs and in the promise handed to the caller: it never enters the
// page's state or history, and the inputs are emptied when the dialog goes.
import { buildElement } from '../../../widgets/dom.js';
import { registerAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { openModal } from '../../../widgets/dialogs.js';
import { translate } from '../../../i18n/index.js';
import { errorMessage } from '../../../text/errors.js';
import { passwordProblem } from './results_logic.js';

// askPassword({title, text, confirm}) resolves with the password, or null when
// the dialog closes without one.
//
// With `attempt(password)` (a promise), the dialog stays open while the
// password is tried: a refusal whose code is in `retryOn` (a wrong password)
// is said inside the dialog, which asks again, the field emptied; the promise
// resolves with what the attempt gave, with null once the user gives up, and
// rejects with any other refusal. A dialog closed during an attempt settles
// with that attempt's outcome: the core may have done what was asked.
export function askPassword({ title, text, confirm = false, attempt = null, retryOn = [] } = {}) {
  return new Promise((resolve, reject) => {
    let settled = false;
    let trying = false;
    let gone = false;
    let handle = null;
    // Browsers offer to remember a password typed in a field they may fill;
    // "new-password" and "off" keep this one out of every store.
    const autocomplete = confirm ? 'new-password' : 'off';
    const input = (placeholder, name) =>
      buildElement('input', {
        type: 'password',
        class: 'password-input',
        name,
        placeholder,
        'aria-label': placeholder,
        autocomplete,
        spellcheck: false,
        onkeydown: (event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          accept().then((done) => {
            if (done) handle?.close();
          });
        },
      });
    const first = input(translate('password.placeholder'), 'password');
    const second = confirm ? input(translate('password.repeat'), 'password-repeat') : null;
    const problem = buildElement('p', { class: 'password-error', role: 'alert' });

    const wipe = () => {
      first.value = '';
      if (second) second.value = '';
    };
    const finish = (settle) => {
      if (settled) return;
      settled = true;
      wipe();
      body.remove();
      settle();
    };
    // Tries a checked password; true once the dialog may go.
    const tryPassword = async (password) => {
      trying = true;
      first.readOnly = true;
      try {
        const value = await attempt(password);
        finish(() => resolve(value));
        return true;
      } catch (error) {
        const again = retryOn.includes(error?.code);
        if (again && !gone) {
          problem.textContent = errorMessage(error);
          wipe();
          first.readOnly = false;
          first.focus();
          return false;
        }
        finish(() => (again ? resolve(null) : reject(error)));
        return true;
      } finally {
        trying = false;
        first.readOnly = false;
      }
    };
    // Checks the inputs; on success settles with the password (or tries it).
    const accept = async () => {
      if (trying) return false;
      const key = passwordProblem(first.value, second ? second.value : '', confirm);
      if (key) {
        problem.textContent = translate(key);
        return false;
      }
      if (attempt) return tryPassword(first.value);
      const password = first.value;
      finish(() => resolve(password));
      return true;
    };

    const body = buildElement(
      'div',
      { class: 'stack password-body' },
      buildElement('p', {}, text ?? ''),
      first,
      second,
      problem,
      confirm ? buildElement('p', { class: 'help muted' }, translate('password.warning')) : null,
    );
    handle = openModal({
      title,
      body,
      actions: [
        { label: translate('common.cancel'), kind: 'ghost' },
        { label: translate('common.ok'), kind: 'primary', handler: () => accept() },
      ],
      onClose: () => {
        gone = true;
        if (!trying) finish(() => resolve(null));
      },
    });
  });
}

registerAction(ACTION.askPassword, askPassword);
