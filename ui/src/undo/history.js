// Undo and redo of the settings (the config of PageState alone).
import { state, defaultConfig } from '../app/state.js';
import { update } from '../app/render.js';
import { runAction, registerAction } from '../app/actions.js';
import { ACTION } from '../app/action_names.js';
import { translate } from '../i18n/index.js';
import { SettingsHistory } from './settings_history.js';
import { showToast } from '../widgets/toasts.js';

// Not page state but its past: the settings as they were, for undo and redo.
const history = new SettingsHistory(JSON.stringify(defaultConfig()));
const configJson = () => JSON.stringify(state.config);

export function snapshotNow() {
  history.drop();
  history.record(configJson());
}

export function snapshotLater() {
  history.later(configJson);
}

function restore(json, emptyKey) {
  if (json === null) {
    showToast(translate(emptyKey), 'info', 2000);
    return;
  }
  const before = JSON.stringify(state.config.split);
  update(() => {
    state.config = JSON.parse(json);
  });
  // Only a change of the splitting changes what the preview shows.
  if (JSON.stringify(state.config.split) !== before) runAction(ACTION.loadPreview);
}

export function undo() {
  // A typing step still waiting is recorded first (flush inside undo()).
  restore(history.undo(), 'history.nothingUndo');
}

export function redo() {
  restore(history.redo(), 'history.nothingRedo');
}

registerAction(ACTION.undo, undo);
registerAction(ACTION.redo, redo);
