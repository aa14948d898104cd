// The page for the tests of step 3, with a handle on its state and actions
// (tests/page/support/page_entry.js).
import { openPage, bootHandlers } from '../rig.mjs';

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

export async function openStep3({ handlers = {}, storage = {}, viewport, fallback } = {}) {
  const rig = await openPage({
    handlers: { ...(fallback ? {} : bootHandlers()), ...handlers },
    fallback,
    storage,
    viewport,
    entry: 'tests/page/support/page_entry.js',
  });
  const { page } = rig;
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
