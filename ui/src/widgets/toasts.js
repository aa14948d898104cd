// Short messages in a corner of the window. The container lives in the body,
// outside #app, so that a render leaves the toasts shown.
import { buildElement } from './dom.js';
import { translate } from '../i18n/index.js';
import { icon } from './icons.js';
import { errorMessage } from '../text/errors.js';

const KIND_ICONS = { ok: 'check', warn: 'alert', error: 'alert', info: 'info' };
// The style sheet's fade-out lasts this long before the toast goes.
const LEAVING_MS = 300;

// The box is the page's one polite live region: the end of a run, errors and
// every other toast are read out from it. It is put in place at boot, empty,
// since a screen reader may miss a region that comes with its first message;
// each toast is read alone (not atomic), not with the ones still shown.
export function toastBox() {
  let box = document.getElementById('toasts');
  if (!box) {
    box = buildElement('div', { id: 'toasts', class: 'toasts', role: 'status', 'aria-live': 'polite', 'aria-atomic': 'false' });
    document.body.append(box);
  }
  return box;
}

// The box sits low in the right corner, where the control just used (a card's
// copy button in a short window) may be: then it goes to the top corner, and
// comes back down once it is empty.
function keepClearOfFocus(box) {
  const active = document.activeElement;
  if (!active || active === document.body || box.contains(active)) return;
  const a = active.getBoundingClientRect();
  box.classList.remove('top');
  const b = box.getBoundingClientRect();
  const overlaps = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  if (overlaps) box.classList.add('top');
}

export function showToast(text, kind = 'info', duration = 4500) {
  const known = Object.hasOwn(KIND_ICONS, kind) ? kind : 'info';
  const toast = buildElement('div', { class: `toast ${known}` });
  const close = buildElement(
    'button',
    { class: 'icon-btn', type: 'button', title: translate('common.close'), onclick: () => {
      toast.remove();
      if (toastBox().childElementCount === 0) toastBox().classList.remove('top');
    } },
    icon('x'),
  );
  toast.append(icon(KIND_ICONS[known]), buildElement('div', { class: 'toast-text' }, String(text)), close);
  const box = toastBox();
  box.append(toast);
  keepClearOfFocus(box);
  setTimeout(() => {
    toast.classList.add('leaving');
    setTimeout(() => {
      toast.remove();
      if (box.childElementCount === 0) box.classList.remove('top');
    }, LEAVING_MS);
  }, duration);
  return toast;
}

export function showError(error) {
  showToast(errorMessage(error), 'error', 9000);
}

// A failed read of a file the user picked. The general message of `tooBig`
// speaks of the clipboard: a file refused for its size gets the message of
// `tooBigKey`, which says what the file was too big to be.
export function showReadError(error, tooBigKey) {
  if (error?.code === 'tooBig') showToast(translate(tooBigKey), 'error', 8000);
  else showError(error);
}
