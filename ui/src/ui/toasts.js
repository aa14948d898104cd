// Short messages in a corner of the window.
import { errorMessage } from './errors.js';

export function showToast(text, kind = 'info', duration = 4500) {
  void text, kind, duration;
}

export function showError(error) {
  showToast(errorMessage(error), 'error', 9000);
}
