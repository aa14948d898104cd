// The test rig's page, served with others_entry.js as its script, for the
// restore, words and profiles views.
import { build } from 'esbuild';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, bootHandlers } from '../rig.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');

let bundled;
async function bundle() {
  if (!bundled) {
    const out = await build({
      entryPoints: [path.join(here, 'others_entry.js')],
      bundle: true,
      format: 'esm',
      target: 'es2022',
      write: false,
      logLevel: 'warning',
    });
    bundled = out.outputFiles[0].text;
  }
  return bundled;
}

// Whether a service of the page that these views call is built yet (the page
// is assembled from parts built side by side; checks that depend on a part
// still standing in as a stub are skipped).
const source = (file) => readFileSync(path.join(root, file), 'utf8');
export const built = {
  toasts: !source('ui/src/ui/toasts.js').includes('void text'),
  dialogs: !source('ui/src/ui/dialogs.js').includes('void title'),
  history: !/snapshotNow\(\)\s*\{\s*\}/.test(source('ui/src/ui/history.js')),
};

export async function openViews({ handlers = {}, table = 0, ...options } = {}) {
  const rig = await openPage({
    ...options,
    handlers: { ...bootHandlers(), table_info: () => ({ count: table, groups: [], ignored: 0 }), ...handlers },
  });
  const script = await bundle();
  await rig.page.route('http://velisk.test/app.js', (route) =>
    route.fulfill({ status: 200, contentType: 'text/javascript', body: script }),
  );
  await rig.page.reload();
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
