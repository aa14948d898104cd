// Test-only entry of the page: the product's script, plus a handle on its
// state, actions and texts, so that tests can seed documents and results, run
// or stand in for other views' actions and read the settings. Never part of
// the product bundle.
import '../../../ui/src/main.js';
import { state } from '../../../ui/src/app/state.js';
import { registerAction, runAction } from '../../../ui/src/app/actions.js';
import { render, setRenderer } from '../../../ui/src/app/render.js';
import { renderPage } from '../../../ui/src/app/shell.js';
import { setView } from '../../../ui/src/app/navigation.js';
import { undo } from '../../../ui/src/undo/history.js';
import { translate, plural, formatNumber } from '../../../ui/src/i18n/index.js';
import { showToast } from '../../../ui/src/widgets/toasts.js';

window.__page = {
  state, registerAction, runAction, render, setRenderer, renderPage, setView, undo, translate, plural, formatNumber, showToast,
};
