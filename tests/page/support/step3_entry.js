// Test-only entry of the page: the product's script, plus a handle on its state
// and actions for the tests of step 3. Never part of the product bundle.
import '../../../ui/src/main.js';
import { state } from '../../../ui/src/core/state.js';
import { runAction } from '../../../ui/src/core/actions.js';
import { render } from '../../../ui/src/core/render.js';
import { translate, plural, formatNumber } from '../../../ui/src/i18n/index.js';

window.__page = { state, runAction, render, translate, plural, formatNumber };
