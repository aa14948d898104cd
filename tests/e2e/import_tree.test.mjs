// The import step as a screen reader meets it in the real window, over the
// accessibility bus: the drop zone's two buttons and each document's remove
// button are in the tree as push buttons of their own, none hidden inside
// another control.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pathSession, pasteThroughDialog, text, waitUntil } from './page_steps.mjs';
import { readAccessible } from './atspi_menu.mjs';

const session = pathSession('tree', { bus: true });

test('the import step\'s buttons are in the accessibility tree, each on its own', { skip: session.skip }, async () => {
  const { driver } = session;
  await pasteThroughDialog(driver, 'nom;ville\nDupont;Lyon\n');
  await pasteThroughDialog(driver, 'nom;ville\nDurand;Paris\n');
  const names = [text('fr', 'import.open'), text('fr', 'import.paste'), text('fr', 'import.remove')];
  // The tree follows the page a moment later: read until both cards are in it.
  const buttons = await waitUntil(async () => {
    const nodes = await readAccessible(session.busEnv, 'Velisk').catch(() => []);
    const found = nodes.filter((n) => n.role === 'push button' && names.includes(n.name)).map((n) => n.name);
    return found.filter((n) => n === names[2]).length === 2 ? found : null;
  }, { what: 'the import step in the accessibility tree', timeoutMs: 20000 });
  assert.deepEqual(buttons, [names[0], names[1], names[2], names[2]]);
});
