// The registry through which views reach each other and the menu reaches them.
// A view registers the actions it owns when its module loads; callers run them
// by name. Names in use (owner in brackets):
//   open, paste, openPaths(paths), loadPreview          [import and columns]
//   save, copy_result, saveAll                          [results]
//   new_project, import_table, export_table,
//   view_table, openTableViewer, askPassword(opts)      [table card]
//   discardProfileCache                                 [profiles]
//   undo, redo, guide, about, update_check, update_auto,
//   language(lang), theme(name)                         [frame]
// Not page state: the actions the view modules register as they load.
const actions = new Map();

export function registerAction(name, fn) {
  actions.set(name, fn);
}

// Runs the action `name`; an unknown name does nothing and gives undefined.
export function runAction(name, ...args) {
  const fn = actions.get(name);
  return fn ? fn(...args) : undefined;
}
