// Stands in for the page's toasts while their module is still a placeholder:
// the same container and classes, kept until the test reads them.
import { errorMessage } from '../../../ui/src/ui/errors.js';

export function showToast(text, kind = 'info', duration = 4500) {
  let box = document.getElementById('toasts');
  if (!box) {
    box = document.createElement('div');
    box.id = 'toasts';
    box.className = 'toasts';
    box.setAttribute('role', 'status');
    document.body.append(box);
  }
  const toast = document.createElement('div');
  toast.className = `toast ${kind}`;
  toast.dataset.duration = String(duration);
  toast.textContent = text;
  box.append(toast);
}

export function showError(error) {
  showToast(errorMessage(error), 'error', 9000);
}
