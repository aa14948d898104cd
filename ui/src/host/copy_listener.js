// Copy and cut of a selection go through the core's clipboard writer, which
// keeps the copy out of the clipboard history. When the core cannot place the
// text, the web view copies it and this listener stands down for good.
import { api } from './page_bridge.js';
import { copyWithFallback, webViewCopy } from './clipboard.js';
import { showError } from '../widgets/toasts.js';
import { wholeTextSelected } from '../widgets/text_view.js';

// Not page state: a fact of the host found once (its clipboard writer fails).
let stoodDown = false;

function fieldSelection(field) {
  try {
    const { selectionStart: start, selectionEnd: end } = field;
    if (typeof start !== 'number' || typeof end !== 'number') return null;
    return field.value.slice(start, end);
  } catch {
    return null;
  }
}

function selectedText() {
  const active = document.activeElement;
  if (active instanceof HTMLTextAreaElement) return fieldSelection(active) ?? '';
  if (active instanceof HTMLInputElement) {
    // A password never leaves through this path.
    if (active.type === 'password') return '';
    const text = fieldSelection(active);
    if (text !== null) return text;
  }
  // A long text drawn in part (widgets/text_view.js) gives the whole of itself.
  return wholeTextSelected() ?? String(document.getSelection() ?? '');
}

function onCopyOrCut(event) {
  if (stoodDown) return;
  const text = selectedText();
  if (!text) return;
  event.preventDefault();
  copyWithFallback(
    () => api.copyText(text),
    () => {
      // Set first: the fallback's own copy command must meet the default.
      stoodDown = true;
      return webViewCopy(text);
    },
  ).catch(showError);
  if (event.type === 'cut') document.execCommand('delete');
}

export function installCopyListener() {
  document.addEventListener('copy', onCopyOrCut);
  document.addEventListener('cut', onCopyOrCut);
}
