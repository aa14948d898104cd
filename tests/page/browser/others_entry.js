// The page as it ships, plus a handle on its state and action registry so the
// tests can seed documents, watch other views' actions and read the settings.
import '../../../ui/src/main.js';
import { state } from '../../../ui/src/core/state.js';
import { registerAction } from '../../../ui/src/core/actions.js';
import { render } from '../../../ui/src/core/render.js';
import { setView } from '../../../ui/src/core/navigation.js';
import { undo } from '../../../ui/src/ui/history.js';

window.__page = { state, registerAction, render, setView, undo };
