// The page for the tests of step 3: the rig's page, reloaded with a test bundle
// that also exposes the page's state and actions (window.__page). While the
// toasts and dialogs of the page are placeholders, look-alikes stand in.
import { build } from 'esbuild';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, bootHandlers } from '../rig.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');

function isPlaceholder(file) {
  const source = readFileSync(file, 'utf8');
  return /\bvoid (text|title)\b/.test(source) || source.trim() === 'export default {};';
}

let bundled;
async function bundle() {
  if (bundled) return bundled;
  const swaps = new Map();
  const doubles = [['ui/src/ui/toasts.js', 'toasts_double.js'], ['ui/src/ui/dialogs.js', 'dialogs_double.js'], ['ui/src/i18n/fr.js', 'fr_double.js']];
  for (const [file, double] of doubles) {
    const real = path.join(root, file);
    if (isPlaceholder(real)) swaps.set(real, path.join(here, double));
  }
  const result = await build({
    entryPoints: [path.join(here, 'step3_entry.js')],
    bundle: true,
    format: 'esm',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
    plugins: [
      {
        name: 'placeholders',
        setup(b) {
          b.onResolve({ filter: /(toasts|dialogs|fr)\.js$/ }, (args) => {
            const target = path.resolve(args.resolveDir, args.path);
            return swaps.has(target) ? { path: swaps.get(target) } : undefined;
          });
        },
      },
    ],
  });
  bundled = result.outputFiles[0].text;
  return bundled;
}

// A text document as the core describes it.
export function textDoc(id, name) {
  return { id, name, size: 120, encoding: 'utf8', encodingLabel: 'UTF-8', eol: 'lf', lines: 4, kind: 'text', repaired: 0, normalized: false };
}

export function stats(over = {}) {
  return {
    cellsReplaced: 3, cellsCleared: 0, columnsDeleted: 0, globalReplaced: 0, wordsReplaced: 0, patternsReplaced: 0,
    newEntries: 3, irregularCount: 0, irregularLines: [], cellsUnrecognized: 0, unrecognizedLines: [],
    overflowCount: 0, overflowLines: [], ...over,
  };
}

export function reply(resultId, docId, over = {}) {
  return { resultId, docId, preview: `nom;ville\nNOM_${resultId};Lyon\n`, truncated: false, size: 40, tableSize: 3, ...over, stats: stats(over.stats) };
}

export async function openStep3({ handlers = {}, storage = {}, viewport } = {}) {
  const script = await bundle();
  const rig = await openPage({ handlers: { ...bootHandlers(), ...handlers }, storage, viewport });
  const { page } = rig;
  await page.route('http://velisk.test/app.js', (route) =>
    route.fulfill({ status: 200, contentType: 'text/javascript', body: script }),
  );
  await page.reload();
  await page.waitForFunction(() => window.__page !== undefined);
  rig.calls.length = 0;

  // Puts fields into the page's state and renders.
  rig.setState = (fields) =>
    page.evaluate((f) => {
      Object.assign(window.__page.state, f);
      window.__page.render();
    }, fields);
  // The page's own texts, so that the tests hold whatever the tables say.
  rig.t = (key, values = {}) => page.evaluate(([k, v]) => window.__page.translate(k, v), [key, values]);
  rig.p = (key, n, values = {}) => page.evaluate(([k, c, v]) => window.__page.plural(k, c, v), [key, n, values]);
  rig.state = (name) => page.evaluate((n) => JSON.parse(JSON.stringify(window.__page.state[n])), name);
  // Starts an action without waiting for it (it may wait for the test).
  rig.start = (name, ...args) =>
    page.evaluate(([n, a]) => {
      window.__page.runAction(n, ...a);
    }, [name, args]);
  rig.toasts = () =>
    page.$$eval('#toasts .toast', (nodes) =>
      nodes.map((n) => ({ kind: [...n.classList].find((c) => c !== 'toast' && c !== 'leaving'), text: n.textContent.trim() })),
    );
  rig.waitToast = async (kind) => {
    await page.waitForFunction((k) => document.querySelector(`#toasts .toast.${k}`) !== null, kind);
    return rig.toasts();
  };
  // Shows step 3 with these documents and results.
  rig.showResults = (docs, results, extra = {}) =>
    rig.setState({ docs, activeId: docs[0]?.id ?? null, results, view: 'anonymize', step: 3, ...extra });
  return rig;
}
