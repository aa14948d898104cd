// The native menu's items, by id, to the actions that do them. An id that is
// not here changes nothing ("quit" never reaches the page).
import { runAction } from './actions.js';
import { ACTION } from './action_names.js';
import { openView } from './open_view.js';
import { VIEWS } from '../views/registry.js';
import { showError } from '../widgets/toasts.js';

const run = (name, ...args) => () => runAction(name, ...args);

const MENU_ACTIONS = {
  open: run(ACTION.open),
  paste: run(ACTION.paste),
  save: run(ACTION.save),
  new_project: run(ACTION.new_project),
  import_table: run(ACTION.import_table),
  export_table: run(ACTION.export_table),
  undo: run(ACTION.undo),
  redo: run(ACTION.redo),
  copy_result: run(ACTION.copy_result),
  ...Object.fromEntries(VIEWS.map((view) => [view.menuId, () => openView(view.id)])),
  view_table: run(ACTION.view_table),
  lang_fr: run(ACTION.language, 'fr'),
  lang_en: run(ACTION.language, 'en'),
  theme_system: run(ACTION.theme, 'system'),
  theme_light: run(ACTION.theme, 'light'),
  theme_dark: run(ACTION.theme, 'dark'),
  guide: run(ACTION.guide),
  about: run(ACTION.about),
  update_check: run(ACTION.update_check),
  update_auto: run(ACTION.update_auto),
};

export function handlesMenu(id) {
  return typeof id === 'string' && Object.hasOwn(MENU_ACTIONS, id);
}

export function handleMenu(id) {
  if (!handlesMenu(id)) return;
  try {
    Promise.resolve(MENU_ACTIONS[id]()).catch(showError);
  } catch (error) {
    showError(error);
  }
}
