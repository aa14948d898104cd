// The native menu's items, by id, to the actions that do them. An id that is
// not here changes nothing ("quit" never reaches the page).
import { runAction } from './actions.js';
import { openView } from './navigation.js';
import { VIEWS } from '../views/registry.js';
import { showError } from '../widgets/toasts.js';

const run = (name, ...args) => () => runAction(name, ...args);

const MENU_ACTIONS = {
  open: run('open'),
  paste: run('paste'),
  save: run('save'),
  new_project: run('new_project'),
  import_table: run('import_table'),
  export_table: run('export_table'),
  undo: run('undo'),
  redo: run('redo'),
  copy_result: run('copy_result'),
  ...Object.fromEntries(VIEWS.map((view) => [view.menuId, () => openView(view.id)])),
  view_table: run('view_table'),
  lang_fr: run('language', 'fr'),
  lang_en: run('language', 'en'),
  theme_system: run('theme', 'system'),
  theme_light: run('theme', 'light'),
  theme_dark: run('theme', 'dark'),
  guide: run('guide'),
  about: run('about'),
  update_check: run('update_check'),
  update_auto: run('update_auto'),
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
