// The view registry: each view has what the tab strip, the menu and the main
// area take from it, and those take their views from it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fr from '../../../ui/src/i18n/fr.js';
import en from '../../../ui/src/i18n/en.js';

// The view modules load the page's bridge, which reads `window`.
globalThis.window ??= globalThis;
const { VIEWS, viewById } = await import('../../../ui/src/views/registry.js');
const { tabViews } = await import('../../../ui/src/app/shell.js');
const { handlesMenu, handleMenu } = await import('../../../ui/src/app/menu.js');
const { hasIcon } = await import('../../../ui/src/widgets/icons.js');
const { state } = await import('../../../ui/src/app/state.js');
const { registerAction } = await import('../../../ui/src/app/actions.js');

test('each registered view has a render, an icon, a menu item and a title', () => {
  assert.ok(VIEWS.length > 0);
  assert.equal(new Set(VIEWS.map((v) => v.id)).size, VIEWS.length, 'ids are unique');
  assert.equal(new Set(VIEWS.map((v) => v.menuId)).size, VIEWS.length, 'menu ids are unique');
  for (const view of VIEWS) {
    assert.equal(typeof view.render, 'function', view.id);
    assert.ok(hasIcon(view.icon), `${view.id}: icon ${view.icon}`);
    assert.ok(handlesMenu(view.menuId), `${view.id}: menu ${view.menuId}`);
    for (const table of [fr, en]) assert.equal(typeof table[`nav.${view.id}`], 'string', view.id);
  }
  assert.equal(viewById('no such view'), VIEWS[0]);
});

test('the tab strip shows the registered views in their order', () => {
  assert.deepEqual(
    tabViews().map(({ id, icon, label }) => [id, icon, label]),
    VIEWS.map((v) => [v.id, v.icon, `nav.${v.id}`]),
  );
});

test("each view's menu item opens it, with what its opening does", () => {
  let discarded = 0;
  registerAction('discardProfileCache', () => {
    discarded += 1;
  });
  for (const view of [...VIEWS].reverse()) {
    const before = discarded;
    handleMenu(view.menuId);
    assert.equal(state.view, view.id, view.menuId);
    assert.equal(discarded - before, view.id === 'profiles' ? 1 : 0, view.menuId);
  }
});
