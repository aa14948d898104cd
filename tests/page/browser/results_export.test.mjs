// Step 3 in Chromium: taking results out (columns, formats, save, save all, copy).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { openStep3, textDoc, reply } from '../support/step3_rig.mjs';
import { laidOutInOrder } from '../support/bidi_order.mjs';

after(closeBrowser);

const twoColumns = () => ({ names: ['nom', 'ville'], hasHeader: true });
const docs = [textDoc(1, 'clients.csv'), textDoc(2, 'ventes.csv')];

// Waits for the column chips of every card (two columns a card unless told).
async function waitColumns(rig, cards, perCard = 2) {
  await rig.page.waitForFunction((n) => document.querySelectorAll('.column-chips .chip').length === n, cards * perCard);
}

test('the preferred format switches every card and is remembered', async () => {
  const rig = await openStep3({ handlers: { result_columns: twoColumns } });
  try {
    await rig.showResults(docs, [reply(1, 1), reply(2, 2)]);
    await waitColumns(rig, 2);
    const buttons = () =>
      rig.page.$$eval('.result-card', (cards) => cards.map((c) => [...c.querySelectorAll('.retrieve-actions .btn')].map((b) => b.textContent)));
    const csv = [await rig.t('retrieve.save'), await rig.t('export.copy')];
    assert.deepEqual(await buttons(), [csv, csv]);
    await rig.page.click('.result-card:first-of-type input[value=excel]');
    const excel = [await rig.t('retrieve.copy_excel')];
    assert.deepEqual(await buttons(), [excel, excel]);
    assert.equal(await rig.page.evaluate(() => localStorage.getItem('veilmaskwright.outputFormat')), 'excel');
    assert.deepEqual(await rig.page.$$eval('input[value=excel]', (r) => r.map((x) => x.checked)), [true, true]);
    await rig.page.click('.result-card:last-of-type input[value=csv]');
    assert.deepEqual(await buttons(), [csv, csv]);
  } finally {
    await rig.close();
  }
});

test('an unknown stored format counts as csv; the menu copies the last result in the preferred format', async () => {
  const rig = await openStep3({
    storage: { outputFormat: 'markdown' },
    handlers: { result_columns: twoColumns, copy_result_as: () => true },
  });
  try {
    await rig.start('copy_result');
    assert.deepEqual(await rig.waitToast('warn'), [{ kind: 'warn', text: await rig.t('export.nothingToCopy') }]);
    await rig.showResults(docs, [reply(1, 1), reply(2, 2)]);
    await waitColumns(rig, 2);
    await rig.start('copy_result');
    await rig.waitToast('ok');
    // Every column and the header: the core is sent no choice, and formats the whole output.
    assert.deepEqual(rig.callsOf('copy_result_as'), [{ resultId: 2, format: 'markdown', choice: null }]);
    assert.equal((await rig.shownToasts()).at(-1).text, await rig.t('retrieve.copiedMarkdown'));
  } finally {
    await rig.close();
  }
  const other = await openStep3({ storage: { outputFormat: 'pdf' }, handlers: { result_columns: twoColumns } });
  try {
    await other.showResults(docs, [reply(1, 1)]);
    await waitColumns(other, 1);
    assert.equal(await other.page.$eval('.result-card input[value=csv]', (r) => r.checked), true);
  } finally {
    await other.close();
  }
});

test('clearing all columns refuses the save, and the save all naming that result, with no dialog', async () => {
  const rig = await openStep3({ handlers: { result_columns: twoColumns, suggested_name: () => 'x.csv', pick_save: () => null, pick_folder: () => null } });
  try {
    await rig.showResults(docs, [reply(1, 1), reply(2, 2)]);
    await waitColumns(rig, 2);
    const first = '.result-card:first-of-type';
    await rig.page.click(`${first} .retrieve-head .btn`);
    assert.equal(await rig.page.$$eval(`${first} .chip input`, (b) => b.filter((x) => x.checked).length), 0);
    assert.equal(await rig.page.textContent(`${first} .retrieve-head .btn`), await rig.t('retrieve.all'));
    await rig.page.click(`${first} .retrieve-actions .btn.primary`);
    await rig.page.click('.save-all .btn');
    // Read from the toasts shown, not those still on screen: on a slow
    // machine the first may leave before the second is read.
    const warned = (await rig.waitShown('warn', 2)).filter((t) => t.kind === 'warn');
    // The save all names the result that has no column.
    assert.deepEqual(warned.map((t) => t.text), [
      await rig.t('retrieve.noColumn'),
      await rig.t('retrieve.noColumnIn', { files: 'clients.csv' }),
    ]);
    assert.match(warned[1].text, /clients\.csv/);
    for (const cmd of ['suggested_name', 'pick_save', 'pick_folder', 'save_result', 'save_results_to_dir'])
      assert.equal(rig.callsOf(cmd).length, 0, cmd);
    // The other card keeps its own selection.
    assert.equal(await rig.page.$$eval('.result-card:last-of-type .chip input', (b) => b.every((x) => x.checked)), true);
  } finally {
    await rig.close();
  }
});

test('save all with 12 existing names lists 10; declining writes nothing more', async () => {
  const existing = Array.from({ length: 12 }, (_, i) => `f${i + 1}_pseudonymise.csv`);
  const results = Array.from({ length: 3 }, (_, i) => reply(i + 1, i + 1));
  const rig = await openStep3({
    handlers: {
      result_columns: (args) => (args.resultId === 3 ? null : twoColumns()),
      pick_folder: () => '/sortie',
      save_results_to_dir: () => ({ written: [], existing, unmappable: [] }),
    },
  });
  try {
    await rig.showResults([...docs, textDoc(3, 'c.json')], results);
    await waitColumns(rig, 2);
    assert.equal(await rig.page.textContent('.save-all .btn'), await rig.t('export.saveAll', { n: 3 }));
    await rig.page.click('.save-all .btn');
    await rig.page.waitForSelector('.overlay .modal');
    const text = await rig.page.textContent('.overlay .modal-body');
    assert.equal(text, await rig.p('export.overwriteHelp', 12, { files: existing.slice(0, 10).join(', ') }));
    assert.deepEqual(rig.callsOf('save_results_to_dir'), [
      {
        resultIds: [1, 2, 3],
        dir: '/sortie',
        overwrite: false,
        choices: [null, null, null],
      },
    ]);
    await rig.page.click(`.overlay .modal-foot .btn.ghost`);
    await rig.page.waitForSelector('.overlay', { state: 'detached' });
    assert.equal(rig.callsOf('save_results_to_dir').length, 1);
    assert.deepEqual(await rig.toasts(), []);
  } finally {
    await rig.close();
  }
});

test('save all accepted overwrites, then warns of names written with character references', async () => {
  const unmappable = ['a.csv', 'b.csv', 'c.csv', 'd.csv', 'e.csv', 'f.csv'];
  const rig = await openStep3({
    handlers: {
      result_columns: twoColumns,
      pick_folder: () => '/sortie',
      save_results_to_dir: ({ overwrite }) =>
        overwrite ? { written: ['a', 'b'], existing: [], unmappable } : { written: [], existing: ['a'], unmappable: [] },
    },
  });
  try {
    await rig.showResults(docs, [reply(1, 1), reply(2, 2)]);
    await waitColumns(rig, 2);
    await rig.page.click('.save-all .btn');
    await rig.page.click(`.overlay .modal-foot .btn.danger`);
    await rig.waitToast('warn');
    assert.deepEqual(rig.callsOf('save_results_to_dir').map((c) => c.overwrite), [false, true]);
    assert.deepEqual(await rig.toasts(), [
      { kind: 'ok', text: await rig.p('export.savedAll', 2) },
      { kind: 'warn', text: `${await rig.t('export.unmappable')} (a.csv, b.csv, c.csv, d.csv, e.csv)` },
    ]);
  } finally {
    await rig.close();
  }
});

test('a save all that failed in part says what was written and what failed, and why', async () => {
  // As the core words them: the system's text after the French lead.
  const failure = (name, code, osError, system = 'x') =>
    ({ name, code, detail: `erreur de lecture ou d'écriture : ${system} (os error ${osError})`, osError });
  const cases = [
    ['fr', ['a.csv', 'b.csv'], [failure('c.csv', 'io', 28)],
      '2 fichiers enregistrés\u202f: a.csv, b.csv. Échec\u202f: c.csv (plus de place sur le disque).'],
    ['en', ['a.csv'], [failure('b.csv', 'io', 28), failure('c.csv', 'permissionDenied', 13), failure('d.csv', 'io', 28)],
      '1 file saved: a.csv. Failed: b.csv, d.csv (disk full). Failed: c.csv (access denied).'],
    ['fr', [], [failure('a.csv', 'io', 5, 'Input/output error')],
      'Aucun fichier enregistré. Échec\u202f: a.csv (Input/output error (os error 5)).'],
    ['en', [], [failure('a.csv', 'io', 30), failure('b.csv', 'fileNotFound', 2)],
      'No file saved. Failed: a.csv (read-only disk). Failed: b.csv (folder not found).'],
  ];
  for (const [lang, written, failed, expected] of cases) {
    const rig = await openStep3({
      storage: { lang },
      handlers: {
        result_columns: twoColumns,
        pick_folder: () => '/sortie',
        save_results_to_dir: () => ({ written, existing: [], unmappable: [], failed }),
      },
    });
    try {
      await rig.showResults(docs, [reply(1, 1), reply(2, 2)]);
      await waitColumns(rig, 2);
      await rig.page.click('.save-all .btn');
      await rig.waitToast('error');
      assert.deepEqual(await rig.toasts(), [{ kind: 'error', text: expected }], lang);
    } finally {
      await rig.close();
    }
  }
});

test('save one: the proposed name, the data filters, the choice, the unmappable warning', async () => {
  const rig = await openStep3({
    handlers: {
      result_columns: () => ({ names: ['nom', '', 'ville'], hasHeader: false }),
      suggested_name: () => 'clients_pseudonymise.csv',
      pick_save: () => '/out/c.csv',
      save_result: () => ({ encodingLabel: 'Windows-1252', unmappable: true }),
    },
  });
  try {
    await rig.showResults(docs, [reply(7, 1)]);
    await waitColumns(rig, 1, 3);
    // An output without a header line: the box is unticked and off.
    assert.deepEqual(await rig.page.$eval('.retrieve-header input', (b) => [b.checked, b.disabled]), [false, true]);
    assert.equal(await rig.page.$eval('.retrieve-header', (l) => l.title), await rig.t('retrieve.noHeader'));
    // A column without a name gets its number.
    assert.equal(await rig.page.textContent('.chip:nth-child(2)'), await rig.t('columns.colN', { n: 2 }));
    await rig.page.click('.chip:nth-child(3) input');
    await rig.start('save');
    await rig.waitToast('warn');
    const [pick] = rig.callsOf('pick_save');
    assert.equal(pick.defaultName, 'clients_pseudonymise.csv');
    assert.deepEqual(pick.filters.map((f) => f.extensions[0]), ['txt', '*']);
    assert.deepEqual(rig.callsOf('save_result'), [{ resultId: 7, path: '/out/c.csv', choice: { columns: [0, 1], header: false } }]);
    assert.deepEqual(await rig.toasts(), [
      { kind: 'ok', text: await rig.t('export.saved', { encoding: 'Windows-1252' }) },
      { kind: 'warn', text: await rig.t('export.unmappable') },
    ]);
  } finally {
    await rig.close();
  }
});

test('a result without columns: two buttons; its copy falls back to the web view with csv and no choice', async () => {
  const rig = await openStep3({ handlers: { result_columns: () => null, result_formatted: () => 'a;b\n' } });
  try {
    await rig.showResults([{ ...textDoc(1, 'd.json'), kind: 'json' }], [reply(9, 1)]);
    await rig.page.waitForSelector('.retrieve-actions');
    assert.deepEqual(await rig.page.$$eval('.retrieve-actions .btn', (b) => b.map((x) => x.textContent)), [
      await rig.t('retrieve.saveJson'),
      await rig.t('export.copy'),
    ]);
    assert.equal(await rig.page.$('.format-choices'), null);
    await rig.page.click('.retrieve-actions .btn:not(.primary)');
    await rig.waitToast('ok');
    // copy_result_as has no handler: the bridge reports it missing.
    assert.deepEqual(rig.callsOf('copy_result_as'), [{ resultId: 9, format: 'csv', choice: null }]);
    assert.deepEqual(rig.callsOf('result_formatted'), [{ resultId: 9, format: 'csv', choice: null }]);
    assert.deepEqual(await rig.toasts(), [{ kind: 'ok', text: await rig.t('export.copied') }]);
  } finally {
    await rig.close();
  }
});

test('the menu "save" with no result does nothing; a pending result is refused with its message', async () => {
  const rig = await openStep3({ handlers: { result_columns: twoColumns } });
  try {
    await rig.start('save');
    await rig.showResults(docs, [reply(3, 1, { stats: { cellsUnrecognized: 1, unrecognizedLines: [2] } })]);
    await waitColumns(rig, 1);
    assert.deepEqual(await rig.toasts(), []);
    await rig.start('save');
    await rig.start('copy_result');
    await rig.page.waitForFunction(() => document.querySelectorAll('#toasts .toast.error').length === 2);
    const message = await rig.t('errors.unrecognizedPending');
    assert.deepEqual((await rig.toasts()).map((t) => t.text), [message, message]);
    assert.equal(rig.calls.filter((c) => c.cmd !== 'result_columns').length, 0);
  } finally {
    await rig.close();
  }
});

test('a copy that neither the core nor the web view could place is an error, not a success', async () => {
  const rig = await openStep3({ handlers: { result_columns: twoColumns, copy_result_as: () => false, result_formatted: () => 'nom;ville\n' } });
  try {
    await rig.page.evaluate(() => {
      if (navigator.clipboard) navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
      document.execCommand = () => false;
    });
    await rig.showResults(docs, [reply(4, 1)]);
    await waitColumns(rig, 1);
    await rig.page.click('.retrieve-actions .btn:not(.primary)');
    await rig.waitToast('error');
    assert.deepEqual(rig.callsOf('result_formatted'), [{ resultId: 4, format: 'csv', choice: null }]);
    assert.deepEqual(await rig.toasts(), [{ kind: 'error', text: await rig.t('errors.clipboard') }]);
  } finally {
    await rig.close();
  }
});

test('names and previews from the core are shown as text', async () => {
  const rig = await openStep3({ handlers: { result_columns: () => ({ names: ['<i>col</i>'], hasHeader: true }) } });
  try {
    const name = 'a<b onmouseover="x()">b</b>.csv';
    const preview = '<img src=x onerror="window.__owned=1">\n';
    await rig.showResults([textDoc(1, name)], [reply(6, 1, { preview })]);
    await waitColumns(rig, 1, 1);
    assert.equal(await rig.page.textContent('.result-name'), name);
    assert.equal(await rig.page.textContent('.result-preview'), preview);
    assert.equal(await rig.page.textContent('.chip'), '<i>col</i>');
    assert.equal(await rig.page.$$eval('.result-card b[onmouseover], .result-card img, .chip i', (n) => n.length), 0);
    assert.equal(await rig.page.evaluate(() => window.__owned), undefined);
  } finally {
    await rig.close();
  }
});

test('a name or preview line with a direction control reorders nothing around it', async () => {
  const rig = await openStep3({ handlers: { result_columns: twoColumns } });
  try {
    const preview = 'nom;ville\nNOM_1;\u202ELyon;fin de ligne\n';
    await rig.showResults([textDoc(1, 'clients\u202Evsc.txt')], [reply(6, 1, { preview })]);
    await waitColumns(rig, 1);
    assert.equal(await rig.page.textContent('.result-name'), 'clients[U+202E]vsc.txt');
    assert.equal(await laidOutInOrder(rig.page, '.result-name', 'clients[U+202E]vsc.txt'), true);
    // The preview keeps its exact text; the rest of the line reads as written.
    assert.equal(await rig.page.textContent('.result-preview'), preview);
    assert.equal(await laidOutInOrder(rig.page, '.result-preview', 'NOM_1;'), true);
    assert.equal(await laidOutInOrder(rig.page, '.result-preview', ';fin de ligne'), true);
  } finally {
    await rig.close();
  }
});

test('the count of a deleted column says it counts cells (fields for JSON), in both languages', async () => {
  for (const lang of ['fr', 'en']) {
    const rig = await openStep3({ handlers: { result_columns: twoColumns }, storage: { lang } });
    try {
      const json = { ...textDoc(2, 'clients.json'), kind: 'json' };
      await rig.showResults([textDoc(1, 'clients.csv'), json], [
        reply(1, 1, { stats: { columnsDeleted: 40 } }),
        reply(2, 2, { stats: { columnsDeleted: 1 } }),
      ]);
      await rig.page.waitForSelector('.result-card .stats');
      const stats = await rig.page.$$eval('.result-card .stats', (lists) => lists.map((l) => [...l.children].map((li) => li.textContent)));
      assert.ok(stats[0].includes(await rig.p('results.stats.deletedCells', 40)), `${lang} ${stats[0]}`);
      assert.ok(stats[1].includes(await rig.p('results.stats.deletedFields', 1)), `${lang} ${stats[1]}`);
      const columns = [await rig.p('export.stats.deleted', 40), await rig.p('export.stats.deleted', 1)];
      assert.ok(!stats.flat().some((s) => columns.includes(s)), 'no cell count called a column count');
      assert.match(stats[0].join('|'), lang === 'fr' ? /40 cellules supprimées avec leur colonne/ : /40 cells removed with their column/);
    } finally {
      await rig.close();
    }
  }
});
