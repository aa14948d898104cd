// The page with a handle on its state (tests/page/support/page_entry.js), for
// the tests of the restore, words and profiles views.
import { openPage, bootHandlers } from '../rig.mjs';

export async function openViews({ handlers = {}, table = 0, ...options } = {}) {
  const rig = await openPage({
    ...options,
    entry: 'tests/page/support/page_entry.js',
    handlers: { ...bootHandlers(), table_info: () => ({ count: table, groups: [], ignored: 0 }), ...handlers },
  });
  await rig.page.waitForFunction(() => window.__page !== undefined);
  await rig.page.waitForFunction((n) => window.__page.state.table.count === n, table);
  rig.calls.length = 0;
  rig.show = async (view) => {
    await rig.page.evaluate((v) => window.__page.setView(v), view);
  };
  rig.state = (pick) => rig.page.evaluate(pick);
  rig.toasts = () => rig.page.$$eval('.toast', (els) => els.map((e) => ({ text: e.textContent.trim(), kind: e.className })));
  return rig;
}
