// Quitting with table entries that no saved file holds: the program asks the
// page (event "quit-requested" {unsaved}) and the page asks the user: save
// the table (its usual save flow, then quit), quit without saving, or stay.
// Escape, the close button and a click beside the dialog all stay.
import { listen } from '../bridge.js';
import { api } from '../host/page_bridge.js';
import { openModal } from '../widgets/dialogs.js';
import { buildElement } from '../widgets/dom.js';
import { translate, plural } from '../i18n/index.js';
import { saveTable } from '../views/anonymize/results/table_actions.js';
import { update } from './render.js';
import { state } from './state.js';

let asking = null;

async function saveThenQuit() {
  // The save flow reads the table's summary: it is made current first.
  const info = await api.tableInfo();
  update(() => {
    if (info && typeof info === 'object') state.table = info;
  });
  // A save cancelled or failed keeps the program, and the question, open.
  if (!(await saveTable(true))) return false;
  await api.quitApp();
  return true;
}

export function askBeforeQuitting(unsaved) {
  // Asked again while the question is open (the shortcut pressed twice): one question.
  if (asking) return;
  asking = openModal({
    title: translate('quit.title'),
    body: buildElement('p', {}, plural('quit.text', Number(unsaved) || 0)),
    actions: [
      { label: translate('quit.stay'), kind: 'ghost' },
      { label: translate('quit.discard'), kind: 'danger', handler: () => api.quitApp() },
      { label: translate('quit.save'), kind: 'primary', handler: saveThenQuit },
    ],
    onClose: () => {
      asking = null;
    },
  });
}

export function listenToQuitRequests() {
  listen('quit-requested', (payload) => askBeforeQuitting(payload?.unsaved));
}
