// Fetching the preview (or the JSON field list) of the active document. Only
// the reply to the latest request counts: requests overlap while the user types
// a separator or places limits.
import { state } from '../../../app/state.js';
import { api } from '../../../host/page_bridge.js';
import { update } from '../../../app/render.js';
import { registerAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { showError } from '../../../widgets/toasts.js';

// Not page state: the count of the latest preview asked (older replies are
// dropped) and the pending delayed request.
let latestRequest = 0;
let timer = null;

export async function loadPreview() {
  const doc = state.docs.find((d) => d.id === state.activeId);
  if (!doc) return;
  const request = ++latestRequest;
  update(() => {
    state.previewLoading = true;
  });
  try {
    if (doc.kind === 'json') {
      const listing = await api.jsonFields(doc.id);
      // A reply for a document that is no longer active must not show as its.
      if (request === latestRequest && state.activeId === doc.id) {
        state.jsonFields = listing;
        state.preview = null;
      }
    } else {
      const preview = await api.preview(doc.id, state.config.split);
      if (request === latestRequest && state.activeId === doc.id) {
        state.preview = preview;
        state.jsonFields = null;
      }
    }
  } catch (error) {
    if (request === latestRequest) showError(error);
  }
  if (request === latestRequest) {
    update(() => {
      state.previewLoading = false;
    });
  }
}

// One timer, restarted by each call.
export function schedulePreview(delay = 250) {
  clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    loadPreview();
  }, delay);
}

registerAction(ACTION.loadPreview, loadPreview);
