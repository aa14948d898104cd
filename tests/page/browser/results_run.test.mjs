// Step 3 in Chromium: the run, its progress and failures, the decisions.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith } from '../rig.mjs';
import { openStep3, textDoc, reply } from '../support/step3_rig.mjs';
import { isolatedName } from '../support/bidi_order.mjs';

after(closeBrowser);

const withRule = { columns: [{ index: 0, mode: { kind: 'numbered', text: 'NOM_', start: 1 } }] };

async function setConfig(rig, config) {
  await rig.page.evaluate((c) => Object.assign(window.__page.state.config, c), config);
}

// A promise the test settles by hand.
function gate() {
  let open;
  const promise = new Promise((resolve) => (open = resolve));
  return { promise, open };
}

test('a run with nothing to do warns and calls nothing', async () => {
  const rig = await openStep3({ handlers: { anonymize: () => reply(1, 1) } });
  try {
    await rig.setState({ docs: [textDoc(1, 'a.csv')], activeId: 1, step: 2 });
    await rig.start('runDocuments', true);
    const toasts = await rig.waitShown('warn');
    assert.deepEqual(toasts, [{ kind: 'warn', text: await rig.t('columns.nothingSelected') }]);
    assert.equal(rig.callsOf('anonymize').length, 0);
    assert.equal(await rig.state('step'), 2);
  } finally {
    await rig.close();
  }
});

test('a failure in the second document keeps the first result and does not run the third', async () => {
  const rig = await openStep3({
    handlers: {
      anonymize: ({ id }) => {
        if (id === 2) throw rejectWith({ code: 'notFound', detail: 'x' });
        return reply(10 + id, id);
      },
      result_columns: () => null,
    },
  });
  try {
    await rig.setState({ docs: [textDoc(1, 'un.csv'), textDoc(2, 'deux.csv'), textDoc(3, 'trois.csv')], activeId: 1, step: 2 });
    await setConfig(rig, withRule);
    await rig.start('runDocuments', true);
    await rig.waitShown('error');
    await rig.page.waitForFunction(() => !window.__page.state.running);
    assert.deepEqual(rig.callsOf('anonymize').map((a) => a.id), [1, 2]);
    assert.deepEqual((await rig.shownToasts()).map((t) => t.text), [await rig.t('errors.notFound')]);
    assert.equal(await rig.state('step'), 3);
    assert.deepEqual(await rig.page.$$eval('.result-card .result-name', (n) => n.map((e) => e.textContent)), ['un.csv']);
    assert.ok(rig.callsOf('table_info').length >= 1, 'the table summary is refreshed after the run');
  } finally {
    await rig.close();
  }
});

test('cancel: an information toast, no result, back to step 2', async () => {
  const cancelled = gate();
  const rig = await openStep3({
    handlers: {
      anonymize: async () => {
        await cancelled.promise;
        throw rejectWith({ code: 'cancelled', detail: '' });
      },
      cancel: () => {
        cancelled.open();
        return null;
      },
    },
  });
  try {
    await rig.setState({ docs: [textDoc(1, 'seul.csv')], activeId: 1, step: 2 });
    await setConfig(rig, withRule);
    await rig.start('runDocuments', false);
    await rig.page.click('.progress-card button');
    await rig.waitShown('info');
    await rig.page.waitForFunction(() => !window.__page.state.running);
    assert.deepEqual(await rig.shownToasts(), [{ kind: 'info', text: await rig.t('export.cancelled') }]);
    assert.deepEqual(await rig.state('results'), []);
    assert.equal(await rig.state('step'), 2);
  } finally {
    await rig.close();
  }
});

test('progress: {0,0} shows 0 %, {7,3} 100 %; a re-run moves its card to the end', async () => {
  const finish = gate();
  const rig = await openStep3({
    handlers: {
      anonymize: async ({ id }) => {
        await finish.promise;
        return reply(20 + id, id);
      },
      result_columns: () => null,
    },
  });
  try {
    const docs = [textDoc(1, 'premier.csv'), textDoc(2, 'second.csv')];
    await rig.showResults(docs, [reply(11, 1), reply(12, 2)]);
    await setConfig(rig, withRule);
    await rig.start('runDocuments', false);
    await rig.page.waitForSelector('#progress-label');
    assert.equal(await rig.page.textContent('#progress-label'), `${isolatedName('premier.csv')} — 0 %`);
    // The first render gives the bar its width through the style object (the
    // rig fails the test on a style attribute the policy refuses).
    assert.equal(await rig.page.$eval('#progress-bar', (b) => b.style.width), '0%');
    const channel = rig.callsOf('anonymize')[0].onProgress;
    const shown = async () => ({
      label: await rig.page.textContent('#progress-label'),
      width: await rig.page.$eval('#progress-bar', (b) => b.style.width),
    });
    await rig.message(channel, { done: 0, total: 0 });
    assert.deepEqual(await shown(), { label: `${isolatedName('premier.csv')} — 0 %`, width: '0%' });
    await rig.message(channel, { done: 7, total: 3 });
    assert.deepEqual(await shown(), { label: `${isolatedName('premier.csv')} — 100 %`, width: '100%' });
    await rig.message(channel, { done: 1, total: 4 });
    assert.deepEqual(await shown(), { label: `${isolatedName('premier.csv')} — 25 %`, width: '25%' });

    // During the run: the footer and the earlier cards stay, the table card goes.
    assert.equal(await rig.page.$$eval('.step-foot button:disabled', (b) => b.length), 2);
    assert.equal(await rig.page.$('.table-card'), null);

    finish.open();
    await rig.page.waitForFunction(() => !window.__page.state.running);
    assert.deepEqual((await rig.state('results')).map((r) => r.resultId), [12, 21]);
    assert.deepEqual(await rig.page.$$eval('.result-card .result-name', (n) => n.map((e) => e.textContent)), ['second.csv', 'premier.csv']);
    assert.deepEqual(await rig.waitShown('ok'), [{ kind: 'ok', text: await rig.p('export.doneToast', 1) }]);
    assert.ok(await rig.page.$('.table-card'));
  } finally {
    await rig.close();
  }
});

test('25 irregular lines list 20 and "…"; decisions go in their order and wait out a run', async () => {
  const rig = await openStep3({
    handlers: {
      result_columns: () => ({ names: ['nom', 'ville'], hasHeader: true }),
      resolve_irregular: () => ({ preview: 'propre\n', truncated: false, size: 7, tableSize: 3, short: 0, masked: 0 }),
      resolve_unrecognized: () => ({ preview: 'MAC_1\n', truncated: false, size: 6, tableSize: 4, short: 2, masked: 0 }),
      table_info: () => ({ count: 4, groups: [['mac', 4]], ignored: 0 }),
    },
  });
  try {
    const lines = Array.from({ length: 25 }, (_, i) => i + 2);
    const result = reply(31, 1, { stats: { irregularCount: 25, irregularLines: lines, cellsUnrecognized: 2, unrecognizedLines: [3, 4] } });
    await rig.showResults([textDoc(1, 'mixte.csv')], [result]);
    const page = rig.page;
    const alerts = await page.$$eval('.decision[role=alert] b', (n) => n.map((e) => e.textContent));
    const first20 = lines.slice(0, 20).join(', ');
    assert.deepEqual(alerts, [
      await rig.p('export.irregular', 25, { lines: `${first20}…` }),
      await rig.p('export.unrecognizedAlert', 2, { lines: '3, 4' }),
    ]);
    assert.ok(alerts[0].includes(`${first20}…`), alerts[0]);
    assert.equal(await page.$eval('.result-preview', (p) => p.textContent.includes('NOM_31')), true);
    const saveTitle = () => page.$eval('.retrieve-actions .btn.primary', (b) => [b.disabled, b.title]);
    assert.deepEqual(await saveTitle(), [true, await rig.t('errors.irregularPending')]);

    // The preview stays the same element through renders that leave its text
    // alone (a large one is not laid out again), and is replaced with its text.
    await page.evaluate(() => {
      window.__shownPreview = document.querySelector('.result-preview');
    });
    const samePreview = () => page.evaluate(() => document.querySelector('.result-preview') === window.__shownPreview);
    await rig.setState({ deciding: [] });
    assert.equal(await page.$eval('.result-card', (c) => c.dataset.result), '31');
    assert.equal(await samePreview(), true);

    // While a run goes on the decision buttons are off, and a forced click is refused.
    await rig.setState({ running: true, progress: { done: 0, total: 1 }, runningName: 'x' });
    assert.equal(await page.$$eval('.decision button', (b) => b.every((x) => x.disabled)), true);
    await page.evaluate(() => document.querySelector('.decision button').click());
    assert.equal(rig.callsOf('resolve_irregular').length, 0);
    await rig.setState({ running: false, progress: null });

    await page.click('.decision .btn.danger');
    await page.waitForSelector('.decided');
    assert.deepEqual(rig.callsOf('resolve_irregular'), [{ resultId: 31, remove: true }]);
    assert.deepEqual(await saveTitle(), [true, await rig.t('errors.unrecognizedPending')]);
    assert.equal(await page.textContent('.result-preview'), 'propre\n');
    assert.equal(await samePreview(), false);

    await page.click('.decision .btn.danger');
    await page.waitForFunction(() => document.querySelectorAll('.decided').length === 2);
    assert.deepEqual(rig.callsOf('resolve_unrecognized'), [{ resultId: 31, replace: true }]);
    assert.deepEqual(await saveTitle(), [false, '']);
    assert.equal((await rig.state('table')).count, 4);
    const toasts = await rig.waitShown('warn');
    assert.deepEqual(toasts.map((t) => [t.kind, t.text]), [
      ['ok', await rig.p('export.irregularRemoved', 25)],
      ['ok', await rig.p('export.unrecognizedReplaced', 2)],
      ['warn', await rig.p('export.unrecognizedShort', 2)],
    ]);
    const notes = await page.$$eval('.result-card .help.muted', (n) => n.map((e) => e.textContent));
    assert.ok(!notes.includes(await rig.t('export.masked')), 'no masked note once decided');
  } finally {
    await rig.close();
  }
});

test('a long preview is shown in parts of 100 lines that hold its exact text', async () => {
  const rig = await openStep3({ handlers: { result_columns: () => null } });
  try {
    const long = Array.from({ length: 250 }, (_, i) => `NOM_${i};Lyon`).join('\n');
    await rig.showResults([textDoc(1, 'long.csv'), textDoc(2, 'court.csv')], [reply(51, 1, { preview: long }), reply(52, 2)]);
    const shown = await rig.page.$$eval('.result-preview', (pres) =>
      pres.map((p) => [p.textContent, [...p.querySelectorAll('.preview-part')].map((e) => e.textContent.split('\n').length)]));
    assert.deepEqual(shown, [
      [long, [101, 101, 50]],
      ['nom;ville\nNOM_52;Lyon\n', []],
    ]);
  } finally {
    await rig.close();
  }
});

test('20 irregular lines are listed without "…"', async () => {
  const rig = await openStep3({ handlers: { result_columns: () => null } });
  try {
    const lines = Array.from({ length: 20 }, (_, i) => i + 1);
    await rig.showResults([textDoc(1, 'vingt.csv')], [reply(41, 1, { stats: { irregularCount: 20, irregularLines: lines } })]);
    const text = await rig.page.textContent('.decision[role=alert] b');
    assert.equal(text, await rig.p('export.irregular', 20, { lines: lines.join(', ') }));
    assert.ok(!text.includes('…'));
  } finally {
    await rig.close();
  }
});

test('during a run, table import and new project are refused with a toast', async () => {
  const rig = await openStep3({ handlers: { pick_files: () => ['/t.csv'], table_reset: () => ({ count: 0, groups: [], ignored: 0 }) } });
  try {
    await rig.showResults([textDoc(1, 'a.csv')], [reply(51, 1)], { running: true, progress: { done: 0, total: 1 }, table: { count: 5, groups: [], ignored: 0 } });
    await rig.start('import_table');
    await rig.start('new_project');
    await rig.waitShown('warn', 2);
    const busy = await rig.t('results.busy');
    assert.deepEqual((await rig.shownToasts()).map((t) => t.text), [busy, busy]);
    assert.equal(rig.callsOf('pick_files').length + rig.callsOf('table_reset').length + rig.callsOf('table_import').length, 0);
  } finally {
    await rig.close();
  }
});

test('a failed decision leaves the result pending; save all waits for every decision', async () => {
  const rig = await openStep3({
    handlers: {
      result_columns: () => null,
      resolve_irregular: () => {
        throw rejectWith({ code: 'notFound', detail: '' });
      },
    },
  });
  try {
    const pending = reply(61, 2, { stats: { irregularCount: 1, irregularLines: [5] } });
    await rig.showResults([textDoc(1, 'a.csv'), textDoc(2, 'b.csv')], [reply(60, 1), pending]);
    assert.deepEqual(await rig.page.$eval('.save-all .btn', (b) => [b.disabled, b.title]), [true, await rig.t('errors.irregularPending')]);
    await rig.page.click('.decision .btn:not(.danger)');
    await rig.waitShown('error');
    assert.deepEqual(rig.callsOf('resolve_irregular'), [{ resultId: 61, remove: false }]);
    assert.equal((await rig.state('results'))[1].irregularChoice, undefined);
    assert.equal(await rig.page.$$eval('.decision button', (b) => b.some((x) => x.disabled)), false);
    await rig.start('saveAll');
    const shown = await rig.waitShown('error', 2);
    assert.equal(shown.length, 2);
    assert.equal(shown[1].text, await rig.t('errors.irregularPending'));
    assert.equal(rig.callsOf('pick_folder').length, 0);
  } finally {
    await rig.close();
  }
});

test('a result no rule touched says its values are unchanged, in both languages; a changed one does not', async () => {
  const untouchedStats = {
    cellsReplaced: 0, cellsCleared: 0, columnsDeleted: 0, globalReplaced: 0, wordsReplaced: 0, patternsReplaced: 0, newEntries: 0,
  };
  const changes = [{ cellsReplaced: 1 }, { cellsCleared: 2 }, { columnsDeleted: 1 }, { globalReplaced: 1 }, { wordsReplaced: 3 }, { patternsReplaced: 1 }];
  for (const lang of ['fr', 'en']) {
    const rig = await openStep3({ storage: { lang }, handlers: { result_columns: () => null } });
    try {
      const docs = [textDoc(1, 'nom.json'), ...changes.map((_, i) => textDoc(i + 2, `f${i}.csv`))];
      const results = [
        reply(11, 1, { stats: untouchedStats }),
        ...changes.map((change, i) => reply(12 + i, i + 2, { stats: { ...untouchedStats, ...change } })),
      ];
      await rig.showResults(docs, results);
      const notes = await rig.page.$$eval('.result-card', (cards) =>
        cards.map((c) => c.querySelector('.unchanged-note')?.textContent ?? null));
      assert.deepEqual(notes, [await rig.t('results.unchanged'), ...changes.map(() => null)], lang);
      assert.match(notes[0], lang === 'fr' ? /telles quelles/ : /unchanged/);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('a render only reads: the columns of a result it meets are asked for once it is done', async () => {
  const rig = await openStep3({ handlers: { result_columns: () => ({ names: ['nom', 'ville'], hasHeader: true }) } });
  try {
    await rig.page.evaluate(() => {
      const { setRenderer, renderPage } = window.__page;
      // The bridge hands every call to this binding at once (the bridge object itself is frozen).
      const native = window.nativeCall;
      window.__inRender = false;
      window.__askedInRender = [];
      window.nativeCall = (line) => {
        if (window.__inRender) window.__askedInRender.push(JSON.parse(line).cmd);
        return native(line);
      };
      setRenderer(() => {
        window.__inRender = true;
        try {
          renderPage();
        } finally {
          window.__inRender = false;
        }
      });
    });
    await rig.showResults([textDoc(1, 'a.csv'), textDoc(2, 'b.csv')], [reply(11, 1), reply(12, 2)]);
    await rig.page.waitForFunction(() => document.querySelectorAll('.column-chips input').length === 4);
    assert.deepEqual(await rig.page.evaluate(() => window.__askedInRender), []);
    assert.deepEqual(rig.callsOf('result_columns').map((c) => c.resultId).sort(), [11, 12], 'each asked once');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
