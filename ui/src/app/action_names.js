// The names of the page's actions (app/actions.js), one constant each: the
// menu, the keys and the views run an action only through these, and a name
// that is not here is refused. Owner in brackets, arguments in parentheses.
export const ACTION = Object.freeze({
  // [import step]
  open: 'open',
  paste: 'paste',
  openPaths: 'openPaths', // (paths)
  // [columns step]
  loadPreview: 'loadPreview',
  // [results step]
  runDocuments: 'runDocuments', // (which: document ids, or true for all of them)
  save: 'save',
  copy_result: 'copy_result',
  saveAll: 'saveAll',
  // [table card]
  new_project: 'new_project',
  import_table: 'import_table',
  export_table: 'export_table',
  view_table: 'view_table',
  askPassword: 'askPassword', // ({title, text, confirm})
  // [profiles view]
  discardProfileCache: 'discardProfileCache',
  // [settings history]
  undo: 'undo',
  redo: 'redo',
  // [frame]
  guide: 'guide',
  about: 'about',
  update_check: 'update_check',
  update_auto: 'update_auto',
  language: 'language', // (lang)
  theme: 'theme', // (name)
});

const NAMES = new Set(Object.values(ACTION));

export function isActionName(name) {
  return NAMES.has(name);
}
