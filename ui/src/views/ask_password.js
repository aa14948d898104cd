// The password prompt of the mapping table. The password lives only in the
// dialog's inputs and in the promise handed to the caller: it never enters the
// page's state or history, and the inputs are emptied when the dialog goes.
import { buildElement } from '../widgets/dom.js';
import { registerAction } from '../app/actions.js';
import { openModal } from '../widgets/dialogs.js';
import { translate } from '../i18n/index.js';
import { passwordProblem } from './results_logic.js';

// askPassword({title, text, confirm}) resolves with the password, or null when
// the dialog closes without one.
export function askPassword({ title, text, confirm = false } = {}) {
  return new Promise((resolve) => {
    let settled = false;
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
          if (accept()) handle?.close();
        },
      });
    const first = input(translate('password.placeholder'), 'password');
    const second = confirm ? input(translate('password.repeat'), 'password-repeat') : null;
    const problem = buildElement('p', { class: 'password-error', role: 'alert' });

    const wipe = () => {
      first.value = '';
      if (second) second.value = '';
    };
    const finish = (value) => {
      if (settled) return;
      settled = true;
      wipe();
      body.remove();
      resolve(value);
    };
    // Checks the inputs; on success settles with the password and says so.
    const accept = () => {
      const key = passwordProblem(first.value, second ? second.value : '', confirm);
      if (key) {
        problem.textContent = translate(key);
        return false;
      }
      finish(first.value);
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
      onClose: () => finish(null),
    });
  });
}

registerAction('askPassword', askPassword);
