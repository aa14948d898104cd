// The update check (silent at boot, reporting from the menu), the update
// dialog, and the toggle of the check at start-up.
import { buildElement } from '../../widgets/dom.js';
import { registerAction } from '../../app/actions.js';
import { ACTION } from '../../app/action_names.js';
import { api } from '../../host/page_bridge.js';
import { readStored, writeStored } from '../../app/storage.js';
import { syncMenu } from '../../app/preferences.js';
import { translate } from '../../i18n/index.js';
import { openModal } from '../../widgets/dialogs.js';
import { showToast, showError } from '../../widgets/toasts.js';
import { programInfo } from './app_info.js';

// Not page state (no render shows it; the dialog reads it): one installation
// for the whole page, a second update dialog shares the mark.
let installing = false;

function openUpdateDialog(info) {
  const status = buildElement('p', { class: 'muted update-status', role: 'status' });
  const notes = info.notes === null || info.notes === undefined ? null : String(info.notes);
  const install = async () => {
    if (installing) return false;
    installing = true;
    status.textContent = translate('update.downloading');
    try {
      // A successful installation ends the program: the reply seldom comes.
      await api.updateInstall();
    } catch (error) {
      showError(error);
    }
    installing = false;
    status.textContent = '';
    return false;
  };
  return openModal({
    title: translate('update.available', { v: info.version }),
    body: [
      buildElement('p', {}, translate('update.text', { v: info.version, current: info.current })),
      notes === null ? null : buildElement('pre', { class: 'update-notes' }, notes),
      status,
    ],
    actions: [
      { label: translate('update.later'), kind: 'ghost', handler: () => (installing ? false : undefined) },
      { label: translate('update.install'), kind: 'primary', handler: install },
    ],
  });
}

export async function checkForUpdate({ silent = false } = {}) {
  let info;
  try {
    info = await api.updateCheck();
  } catch (error) {
    if (!silent) showError(error);
    return;
  }
  if (info === null || info === undefined) {
    if (!silent) showToast(translate('update.upToDate', { v: (await programInfo()).version }), 'ok');
    return;
  }
  openUpdateDialog(info);
}

export function toggleAutoUpdate() {
  const on = readStored('autoUpdate') !== '1';
  writeStored('autoUpdate', on ? '1' : '0');
  showToast(translate(on ? 'update.autoOn' : 'update.autoOff'), 'info', 6000);
  syncMenu(on);
}

registerAction(ACTION.update_check, () => checkForUpdate({ silent: false }));
registerAction(ACTION.update_auto, toggleAutoUpdate);
