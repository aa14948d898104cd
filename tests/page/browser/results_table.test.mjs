// The mapping-table card, its viewer and the password prompt, in Chromium.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith, waitFor } from '../rig.mjs';
import { openStep3, textDoc, reply } from '../support/step3_rig.mjs';
import { isolatedName } from '../support/bidi_order.mjs';

after(closeBrowser);

const info = (count, ignored = 0) => ({ count, groups: count ? [['mot', count]] : [], ignored });

async function fill(rig, first, second) {
  const inputs = await rig.page.$$('.overlay input[type=password]');
  await inputs[0].fill(first);
  if (second !== undefined) await inputs[1].fill(second);
}

async function errorLine(rig) {
  return rig.page.textContent('.overlay .password-error');
}

test('saving encrypted: empty, mismatch and short passwords are refused; the password never stays', async () => {
  const rig = await openStep3({
    handlers: { table_info: () => info(4), pick_save: () => '/t/table.anomap', table_export: () => null, result_columns: () => null },
  });
  try {
    await rig.showResults([textDoc(1, 'a.csv')], [reply(1, 1)], { table: info(4) });
    await rig.page.click('.table-card .btn.primary');
    await rig.page.waitForSelector('.overlay input[type=password]');
    assert.deepEqual(
      await rig.page.$$eval('.overlay input[type=password]', (i) => i.map((x) => [x.autocomplete, x.placeholder])),
      [
        ['new-password', await rig.t('password.placeholder')],
        ['new-password', await rig.t('password.repeat')],
      ],
    );
    const ok = '.overlay .modal-foot .btn.primary';
    const cases = [
      ['', '', 'password.empty'],
      ['abc', 'abd', 'password.mismatch'],
      ['a-long-one', 'another-long-one', 'password.mismatch'],
      ['abc', 'abc', 'password.short'],
    ];
    for (const [first, second, key] of cases) {
      await fill(rig, first, second);
      await rig.page.click(ok);
      assert.equal(await errorLine(rig), await rig.t(key), `${first}/${second}`);
    }
    assert.equal(rig.callsOf('pick_save').length, 0);
    await fill(rig, 'correct horse', 'correct horse');
    await rig.page.press('.overlay input[type=password] >> nth=1', 'Enter');
    await rig.waitToast('ok');
    assert.equal(await rig.page.$('.overlay'), null, 'the dialog is gone');
    assert.equal(await rig.page.$('input[type=password]'), null);
    const [pick] = rig.callsOf('pick_save');
    assert.equal(pick.defaultName, 'table_correspondance.anomap');
    assert.deepEqual(pick.filters, [{ name: await rig.t('filters.encrypted'), extensions: ['anomap'] }]);
    assert.deepEqual(rig.callsOf('table_export'), [{ path: '/t/table.anomap', password: 'correct horse' }]);
    const everything = await rig.page.evaluate(() => JSON.stringify(window.__page.state) + document.body.innerHTML);
    assert.ok(!everything.includes('correct horse'), 'nothing of the page keeps the password');
    assert.deepEqual(await rig.shownToasts(), [{ kind: 'ok', text: await rig.t('table.savedEncrypted') }]);
  } finally {
    await rig.close();
  }
});

test('saving plain proposes table_correspondance.csv with the CSV filter; an empty table is not saved', async () => {
  const rig = await openStep3({ handlers: { pick_save: () => '/t/t.csv', table_export: () => null, result_columns: () => null } });
  try {
    await rig.showResults([textDoc(1, 'a.csv')], [reply(1, 1)], { table: info(0) });
    assert.equal(await rig.page.$$eval('.table-card .btn:disabled', (b) => b.length), 3);
    await rig.start('export_table');
    assert.deepEqual(await rig.waitToast('warn'), [{ kind: 'warn', text: await rig.t('table.empty') }]);
    assert.equal(await rig.page.$('.overlay'), null);

    await rig.setState({ table: info(2) });
    await rig.page.click('.table-card .btn:nth-child(2)');
    await rig.waitToast('ok');
    assert.deepEqual(rig.callsOf('pick_save'), [
      { title: await rig.t('table.saveTitle'), defaultName: 'table_correspondance.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] },
    ]);
    assert.deepEqual(rig.callsOf('table_export'), [{ path: '/t/t.csv', password: null }]);
  } finally {
    await rig.close();
  }
});

test('opening an encrypted table over a full one: confirmation, a one-character password, the ignored rows', async () => {
  const rig = await openStep3({
    handlers: {
      pick_files: () => ['/t/old.anomap'],
      file_is_encrypted: () => true,
      table_import: () => info(9, 3),
      result_columns: () => null,
    },
  });
  try {
    await rig.showResults([textDoc(1, 'a.csv')], [reply(1, 1)], { table: info(1234) });
    await rig.start('import_table');
    await rig.page.waitForSelector('.overlay .modal-body p');
    const expected = await rig.page.evaluate(() => window.__page.translate('table.replaceHelp', { n: window.__page.formatNumber(1234) }));
    assert.equal(await rig.page.textContent('.overlay .modal-body'), expected);
    assert.deepEqual(rig.callsOf('pick_files')[0].multiple, false);
    await rig.page.click('.overlay .modal-foot .btn.primary');
    await rig.page.waitForSelector('.overlay input[type=password]');
    assert.equal(await rig.page.$$eval('.overlay input[type=password]', (i) => i.length), 1);
    assert.equal(await rig.page.$eval('.overlay input[type=password]', (i) => i.autocomplete), 'off');
    await fill(rig, 'x');
    await rig.page.press('.overlay input[type=password]', 'Enter');
    await rig.page.waitForFunction(() => document.querySelectorAll('#toasts .toast').length === 2);
    assert.deepEqual(rig.callsOf('table_import'), [{ path: '/t/old.anomap', password: 'x' }]);
    assert.deepEqual(await rig.toasts(), [
      { kind: 'ok', text: await rig.p('table.loaded', 9) },
      { kind: 'warn', text: await rig.p('table.ignoredSame', 3) },
    ]);
    assert.equal((await rig.state('table')).count, 9);
    assert.ok(!(await rig.page.evaluate(() => JSON.stringify(window.__page.state))).includes('"x"'));
  } finally {
    await rig.close();
  }
});

test('a wrong password asks again for the same file, the message in the prompt, until the right one or a cancel', async () => {
  const cases = [
    { tries: ['faux', 'encore faux', 'bon'], end: 'password', table: 6 },
    { tries: ['faux'], end: 'cancel', table: 2 },
  ];
  for (const { tries, end, table } of cases) {
    const rig = await openStep3({
      handlers: {
        pick_files: () => ['/t/projet.anomap'],
        file_is_encrypted: () => true,
        table_import: ({ password }) => {
          if (password === 'bon') return info(6);
          throw rejectWith({ code: 'wrongPassword', detail: 'mot de passe incorrect' });
        },
      },
    });
    try {
      await rig.setState({ table: info(2) });
      await rig.start('import_table');
      await rig.page.click('.overlay .modal-foot .btn.primary'); // replace the table of 2
      const field = '.overlay input[type=password]';
      await rig.page.waitForSelector(field);
      const wrong = await rig.t('errors.wrongPassword');
      for (const [i, password] of tries.entries()) {
        await rig.page.fill(field, password);
        await rig.page.press(field, 'Enter');
        if (password === 'bon') break;
        await waitFor(() => rig.callsOf('table_import').length === i + 1, 'the attempt');
        // Asked again (the field emptied, writable and focused), or given up.
        await rig.page.waitForFunction(() => {
          const input = document.querySelector('.overlay input[type=password]');
          return !input || (input.value === '' && !input.readOnly && document.activeElement === input);
        });
        assert.equal(await rig.page.locator('.overlay').count(), 1, 'one prompt, still open');
        assert.equal(await errorLine(rig), wrong, `after try ${i + 1}`);
        assert.equal(await rig.page.inputValue(field), '', 'the field is emptied');
      }
      if (end === 'cancel') await rig.page.click('.overlay .modal-foot .btn.ghost');
      await rig.page.waitForSelector('.overlay', { state: 'detached' });
      if (end === 'password') await rig.waitToast('ok');
      assert.deepEqual(rig.callsOf('pick_files').length, 1, 'the file is chosen once');
      assert.deepEqual(rig.callsOf('table_import'), tries.map((password) => ({ path: '/t/projet.anomap', password })));
      assert.equal((await rig.state('table')).count, table);
      assert.equal(await rig.page.$('input[type=password]'), null);
      assert.deepEqual((await rig.shownToasts()).filter((t) => t.kind === 'error'), [], 'no error toast: the prompt said it');
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('opening a plain table into an empty one asks nothing and sends no password; a closed prompt stops', async () => {
  let encrypted = false;
  const rig = await openStep3({
    handlers: { pick_files: () => ['/t/t.csv'], file_is_encrypted: () => encrypted, table_import: () => info(5) },
  });
  try {
    await rig.start('import_table');
    await rig.waitToast('ok');
    assert.equal(await rig.page.$('.overlay'), null);
    assert.deepEqual(rig.callsOf('table_import'), [{ path: '/t/t.csv', password: null }]);

    encrypted = true;
    await rig.start('import_table');
    await rig.page.waitForSelector('.overlay .modal-foot .btn.primary');
    // The table now has entries: confirm the replacement first.
    await rig.page.click('.overlay .modal-foot .btn.primary');
    await rig.page.waitForSelector('.overlay input[type=password]');
    await rig.page.click('.overlay .modal-foot .btn.primary');
    assert.equal(await errorLine(rig), await rig.t('password.empty'));
    await rig.page.click('.overlay .modal-foot .btn.ghost');
    await rig.page.waitForSelector('.overlay', { state: 'detached' });
    assert.equal(rig.callsOf('table_import').length, 1);
  } finally {
    await rig.close();
  }
});

test('a file too big to be a table is refused by name and keeps the table', async () => {
  const rig = await openStep3({
    handlers: {
      pick_files: () => ['/t/enorme.csv'],
      file_is_encrypted: () => false,
      table_import: () => {
        throw rejectWith({ code: 'tooBig', detail: 'fichier trop volumineux pour être une table de correspondance (plus de 4 Gio)' });
      },
    },
  });
  try {
    await rig.start('import_table');
    const [shown] = await rig.waitToast('error');
    assert.equal(shown.text, await rig.t('table.fileTooBig'));
    assert.equal(rig.callsOf('table_import').length, 1);
  } finally {
    await rig.close();
  }
});

test('new project empties the table after its confirmation', async () => {
  const rig = await openStep3({ handlers: { table_reset: () => info(0), result_columns: () => null } });
  try {
    await rig.showResults([textDoc(1, 'a.csv')], [reply(1, 1)], { table: info(3) });
    await rig.page.click('.table-card .btn:nth-child(4)');
    await rig.page.waitForSelector('.overlay .modal-foot .btn.danger');
    await rig.page.click('.overlay .modal-foot .btn.danger');
    await rig.waitToast('ok');
    assert.equal(rig.callsOf('table_reset').length, 1);
    assert.equal(await rig.page.textContent('.table-card .badge'), await rig.p('table.count', 0));
  } finally {
    await rig.close();
  }
});

test('the viewer of 2,500 entries lists 2,000 rows and says so; texts stay text', async () => {
  const kinds = ['mot', 'mac', 'num:CLIENT_', 'rand:8', 'eui64'];
  const entries = Array.from({ length: 2500 }, (_, i) => ({
    kind: kinds[i % kinds.length],
    replacement: `R_${i}`,
    original: i === 0 ? '<img src=x onerror="window.__owned=1">' : `valeur ${i}`,
  }));
  const rig = await openStep3({ handlers: { table_entries: ({ offset, limit }) => entries.slice(offset, offset + Math.min(limit, 5000)) } });
  try {
    await rig.setState({ table: info(2500) });
    await rig.start('view_table');
    await rig.page.waitForSelector('.overlay .table-viewer');
    assert.deepEqual(rig.callsOf('table_entries'), [{ offset: 0, limit: 2000 }]);
    assert.equal(await rig.page.$$eval('.table-viewer tbody tr', (r) => r.length), 2000);
    const note = await rig.page.evaluate(
      () => `${window.__page.plural('table.count', 2500)} — ${window.__page.translate('table.viewLimit', { n: window.__page.formatNumber(2000) })}`,
    );
    assert.equal(await rig.page.textContent('.table-viewer-note'), note);
    const firstRows = await rig.page.$$eval('.table-viewer tbody tr', (rows) => rows.slice(0, 4).map((r) => [...r.cells].map((c) => c.textContent)));
    assert.deepEqual(firstRows, [
      ['R_0', '<img src=x onerror="window.__owned=1">', await rig.t('table.kind_mot')],
      ['R_1', 'valeur 1', await rig.t('table.kind_mac')],
      ['R_2', 'valeur 2', await rig.t('table.kindNum', { text: isolatedName('CLIENT_') })],
      ['R_3', 'valeur 3', await rig.t('table.kindRand')],
    ]);
    assert.equal(await rig.page.evaluate(() => window.__owned), undefined);
    await rig.page.click('.overlay .modal-foot .btn.primary');
    await rig.page.waitForSelector('.overlay', { state: 'detached' });
  } finally {
    await rig.close();
  }
});
