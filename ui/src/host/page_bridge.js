// One method per command of the core; each sends one argument object with its
// keys exactly as the core reads them, and resolves with the reply or rejects
// with the raw rejection value (an error record or a plain text).
import { invoke, channel } from '../bridge.js';

export const api = {
  pickFiles: (title, filters, multiple) => invoke('pick_files', { title, filters, multiple }),
  pickSave: (title, defaultName, filters) => invoke('pick_save', { title, defaultName, filters }),
  pickFolder: (title) => invoke('pick_folder', { title }),
  openFiles: (paths) => invoke('open_files', { paths }),
  loadText: (text, name) => invoke('load_text', { text, name }),
  closeDoc: (id) => invoke('close_doc', { id }),
  preview: (id, split) => invoke('preview', { id, split }),
  jsonFields: (id) => invoke('json_fields', { id }),
  anonymize: (id, config, callback) => invoke('anonymize', { id, config, onProgress: channel(callback) }),
  resolveIrregular: (resultId, remove) => invoke('resolve_irregular', { resultId, remove }),
  resolveUnrecognized: (resultId, replace) => invoke('resolve_unrecognized', { resultId, replace }),
  cancel: () => invoke('cancel', {}),
  suggestedName: (resultId) => invoke('suggested_name', { resultId }),
  saveResult: (resultId, path, choice = null) => invoke('save_result', { resultId, path, choice }),
  saveResultsToDir: (resultIds, dir, overwrite, choices = null) =>
    invoke('save_results_to_dir', { resultIds, dir, overwrite, choices }),
  resultColumns: (resultId) => invoke('result_columns', { resultId }),
  copyResultAs: (resultId, format, choice) => invoke('copy_result_as', { resultId, format, choice }),
  resultFormatted: (resultId, format, choice) => invoke('result_formatted', { resultId, format, choice }),
  resultText: (resultId) => invoke('result_text', { resultId }),
  copyText: (text) => invoke('copy_text', { text }),
  // The restored text the core holds under the id of its restoring.
  copyRestored: (restoredId) => invoke('copy_text', { restoredId }),
  copyResult: (resultId) => invoke('copy_result', { resultId }),
  tableInfo: () => invoke('table_info', {}),
  tableEntries: (offset, limit) => invoke('table_entries', { offset, limit }),
  tableReset: () => invoke('table_reset', {}),
  tableExport: (path, password) => invoke('table_export', { path, password }),
  tableImport: (path, password) => invoke('table_import', { path, password }),
  fileIsEncrypted: (path) => invoke('file_is_encrypted', { path }),
  reidentify: (text) => invoke('reidentify_text', { text }),
  readTextFile: (path) => invoke('read_text_file', { path }),
  saveRestored: (path, restoredId) => invoke('save_text', { path, restoredId }),
  profilesList: () => invoke('profiles_list', {}),
  profileSave: (profile) => invoke('profile_save', { profile }),
  profileDelete: (name) => invoke('profile_delete', { name }),
  profileExport: (path, profile) => invoke('profile_export', { path, profile }),
  profileImport: (path) => invoke('profile_import', { path }),
  openLegalUrl: () => invoke('open_legal_url', {}),
  setMenu: (lang, autoUpdate) => invoke('set_menu_language', { lang, autoUpdate }),
  updateCheck: () => invoke('update_check', {}),
  updateInstall: () => invoke('update_install', {}),
  // The About dialog's facts: {name, version, copyright, crashReports}.
  appInfo: () => invoke('app_info', {}),
  quitApp: () => invoke('quit_app', {}),
};
