// The mapping table's actions: save it (encrypted or plain), open a saved one,
// start a new project. The menu, the table card and the other views use them.
import { state } from '../../../app/state.js';
import { api } from '../../../host/page_bridge.js';
import { update } from '../../../app/render.js';
import { registerAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { showToast, showError, showReadError } from '../../../widgets/toasts.js';
import { confirmDialog } from '../../../widgets/dialogs.js';
import { translate, plural, formatNumber } from '../../../i18n/index.js';
import { askPassword } from './ask_password.js';
import { refusedWhileRunning, changingTable } from './run_guard.js';
import { openTableViewer } from './table_viewer.js';

const ENCRYPTED_NAME = 'table_correspondance.anomap';
const PLAIN_NAME = 'table_correspondance.csv';

// Answers whether the table was saved.
export async function saveTable(encrypted) {
  if (state.table.count === 0) {
    showToast(translate('table.empty'), 'warn');
    return false;
  }
  try {
    let password = null;
    if (encrypted) {
      password = await askPassword({
        title: translate('table.encryptTitle'),
        text: translate('table.encryptHelp'),
        confirm: true,
      });
      if (!password) return false;
    }
    const filters = encrypted
      ? [{ name: translate('filters.encrypted'), extensions: ['anomap'] }]
      : [{ name: 'CSV', extensions: ['csv'] }];
    const path = await api.pickSave(translate('table.saveTitle'), encrypted ? ENCRYPTED_NAME : PLAIN_NAME, filters);
    if (!path) return false;
    await api.tableExport(path, password);
    showToast(translate(encrypted ? 'table.savedEncrypted' : 'table.saved'), 'ok');
    return true;
  } catch (error) {
    showError(error);
    return false;
  }
}

export async function openTable() {
  if (refusedWhileRunning()) return;
  try {
    const paths = await api.pickFiles(
      translate('table.openTitle'),
      [
        { name: translate('filters.tables'), extensions: ['csv', 'anomap', 'txt'] },
        { name: translate('filters.all'), extensions: ['*'] },
      ],
      false,
    );
    const path = paths?.[0];
    if (!path) return;
    if (state.table.count > 0) {
      const ok = await confirmDialog(
        translate('table.replaceTitle'),
        translate('table.replaceHelp', { n: formatNumber(state.table.count) }),
        translate('table.replaceOk'),
      );
      if (!ok) return;
    }
    // The dialogs leave room for a run to start meanwhile.
    const load = (password) => (refusedWhileRunning() ? null : changingTable(() => api.tableImport(path, password)));
    // A wrong password asks again for the same file, until the user gives up.
    const info = (await api.fileIsEncrypted(path))
      ? await askPassword({
          title: translate('table.decryptTitle'),
          text: translate('table.decryptHelp'),
          attempt: load,
          retryOn: ['wrongPassword'],
        })
      : await load(null);
    if (!info) return;
    showToast(plural('table.loaded', info.count), 'ok');
    if (info.ignored > 0) showToast(plural('table.ignoredSame', info.ignored), 'warn', 10000);
    update(() => {
      state.table = info;
    });
  } catch (error) {
    showReadError(error, 'table.fileTooBig');
  }
}

export async function newProject() {
  if (refusedWhileRunning()) return;
  try {
    if (state.table.count > 0) {
      const ok = await confirmDialog(
        translate('table.newTitle'),
        translate('table.newHelp'),
        translate('table.newOk'),
        true,
      );
      if (!ok) return;
      if (refusedWhileRunning()) return;
    }
    const info = await changingTable(() => api.tableReset());
    showToast(translate('table.newDone'), 'ok');
    update(() => {
      state.table = info;
    });
  } catch (error) {
    showError(error);
  }
}

registerAction(ACTION.export_table, () => saveTable(true));
registerAction(ACTION.import_table, () => openTable());
registerAction(ACTION.new_project, () => newProject());
registerAction(ACTION.view_table, () => openTableViewer());
