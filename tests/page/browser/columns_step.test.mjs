// Step 2 in Chromium: the split settings, the preview requests and their
// replies, the preview table and the JSON fields.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { docInfo, previewReply, anonymizeReply, openRig, openThroughDialog, waitFor } from './import_fixtures.mjs';

after(closeBrowser);

// Opens one document and enters step 2; `preview` answers each request.
async function inStep2(preview, { doc = docInfo(1, 'a.csv'), handlers = {} } = {}) {
  const rig = await openRig({ reply: () => ({ docs: [doc], errors: [] }), handlers: { preview, ...handlers } });
  await openThroughDialog(rig);
  await rig.page.click('#continue');
  return rig;
}

test('the detected separator is named with its confidence', async () => {
  const rig = await inStep2(() => previewReply({ separator: { kind: 'semicolon' }, confidence: 0.97 }));
  try {
    await rig.page.waitForSelector('.sep-detected');
    const text = await rig.page.$eval('.sep-detected', (n) => n.textContent);
    assert.match(text, /^Détecté\s:\sPoint-virgule\s;\s\(fiabilité 97\s%\)$/);
    assert.deepEqual(rig.callsOf('preview')[0], {
      id: 1,
      split: { separator: { kind: 'auto' }, hasHeader: true, skipLines: 0, quotes: true },
    });
    assert.equal(await rig.page.$$eval('#quotes', (n) => n.length), 1, 'a semicolon shows the quotes box');
  } finally {
    await rig.close();
  }
});

test('two separator changes within 50 ms send one request; a stale reply is ignored', async () => {
  const pending = [];
  const rig = await inStep2((args) => {
    if (pending.length === 0 && args.split.separator.kind === 'auto') return previewReply();
    return new Promise((resolve) => pending.push({ args, resolve }));
  });
  try {
    await rig.page.waitForSelector('.preview-table');
    await rig.page.evaluate(() => {
      // Each change re-renders the page: the drop-down is looked up anew.
      for (const value of ['tab', 'comma']) {
        const select = document.getElementById('sep');
        select.value = value;
        select.dispatchEvent(new Event('change'));
      }
    });
    await waitFor(() => pending.length === 1, 'one request');
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(pending.length, 1, 'one request for the two changes');
    assert.deepEqual(pending[0].args.split.separator, { kind: 'comma' });

    // A second request while the first is in flight: the first reply, arriving
    // last, is dropped.
    await rig.page.selectOption('#sep', 'pipe');
    await waitFor(() => pending.length === 2, 'the second request');
    pending[1].resolve(previewReply({ header: ['pipe-a', 'pipe-b'], separator: { kind: 'pipe' } }));
    await rig.page.waitForFunction(() => document.querySelector('.col-name')?.textContent === 'pipe-a');
    pending[0].resolve(previewReply({ header: ['comma-a', 'comma-b'], separator: { kind: 'comma' } }));
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(await rig.page.$eval('.col-name', (n) => n.textContent), 'pipe-a');
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('a 7-cell row under a 5-cell header shows 7 columns, missing cells marked; cells are text', async () => {
  const header = ['id', '<b>nom</b>', '', 'ville', 'cp'];
  const rows = [
    ['1', 'Dupont', 'x', 'Lyon', '69000'],
    ['2', '<script>window.hacked=1</script>', 'y', 'Paris', '75000', 'extra', 'more'],
    ['3', 'Durand'],
  ];
  const rig = await inStep2(() => previewReply({ header, rows, ncols: 5 }));
  try {
    await rig.page.waitForSelector('.preview-table');
    const names = await rig.page.$$eval('.preview-table thead .col-name', (n) => n.map((e) => e.textContent));
    assert.deepEqual(names, ['id', '<b>nom</b>', 'Colonne 3', 'ville', 'cp', 'Colonne 6', 'Colonne 7']);
    const rowShape = await rig.page.$$eval('.preview-table tbody tr', (trs) =>
      trs.map((tr) => ({
        irregular: tr.classList.contains('irregular'),
        cells: tr.querySelectorAll('td').length,
        missing: tr.querySelectorAll('td.missing').length,
      })),
    );
    assert.deepEqual(rowShape, [
      { irregular: false, cells: 8, missing: 2 },
      { irregular: true, cells: 8, missing: 0 },
      { irregular: true, cells: 8, missing: 5 },
    ]);
    assert.equal(await rig.page.$eval('.preview-table tbody tr:nth-child(2) td:nth-child(3)', (n) => n.textContent), '<script>window.hacked=1</script>');
    assert.equal(await rig.page.$$eval('.preview-table b, .preview-table script', (n) => n.length), 0);
    assert.equal(await rig.page.evaluate(() => window.hacked), undefined);
    assert.match(await rig.page.$eval('.split-summary .alert', (n) => n.textContent), /^2 lignes/);
  } finally {
    await rig.close();
  }
});

test('focus and caret stay in the custom separator while the preview reloads', async () => {
  const rig = await inStep2(() => previewReply());
  try {
    await rig.page.waitForSelector('.preview-table');
    await rig.page.selectOption('#sep', 'custom');
    await rig.page.waitForSelector('#sep-custom');
    await rig.page.click('#sep-custom');
    const before = rig.callsOf('preview').length;
    await rig.page.keyboard.type('::');
    await rig.page.keyboard.press('ArrowLeft');
    await waitFor(() => rig.callsOf('preview').length > before, 'the reload');
    // The reply re-renders the page; then typing goes on where the caret was.
    await rig.page.waitForFunction(() => !document.querySelector('.loading-card'));
    await rig.page.waitForFunction(() => document.activeElement?.id === 'sep-custom' && document.activeElement.selectionStart === 1);
    await rig.page.keyboard.type('|');
    assert.equal(await rig.page.$eval('#sep-custom', (n) => n.value), ':|:');
    await waitFor(() => rig.callsOf('preview').at(-1).split.separator.value === ':|:', 'the last value sent');
    // Back to tab and to custom again: the value starts empty.
    await rig.page.selectOption('#sep', 'tab');
    await rig.page.selectOption('#sep', 'custom');
    assert.equal(await rig.page.$eval('#sep-custom', (n) => n.value), '');
  } finally {
    await rig.close();
  }
});

test('lines to skip take whole numbers; a column mode sets a rule and the count', async () => {
  const rig = await inStep2(() => previewReply({ header: ['N° client', 'nom'], rows: [['12', 'Dupont']] }));
  try {
    await rig.page.waitForSelector('.preview-table');
    for (const [typed, expected] of [['2.7', 2], ['-3', 0]]) {
      const before = rig.callsOf('preview').length;
      await rig.page.fill('#skip-lines', typed);
      await rig.page.dispatchEvent('#skip-lines', 'change');
      await waitFor(() => rig.callsOf('preview').length > before, 'the reload');
      assert.equal(rig.callsOf('preview').at(-1).split.skipLines, expected, typed);
    }
    await rig.page.selectOption('#col-0-mode', 'numbering');
    assert.equal(await rig.page.$eval('#col-0-text', (n) => n.value), 'NCLIENT_');
    assert.match(await rig.page.$eval('.selected-count', (n) => n.textContent), /^1 /);
    assert.equal(await rig.page.$eval('.preview-table thead th:nth-child(2)', (n) => n.classList.contains('sel')), true);
    await rig.page.selectOption('#col-1-mode', 'mask');
    assert.match(await rig.page.$eval('th:nth-child(3) .mode-example', (n) => n.textContent), /^Dupont → XXXXXX$/);
    await rig.page.fill('#col-1-mask', '😀');
    assert.match(await rig.page.$eval('th:nth-child(3) .mode-example', (n) => n.textContent), /^Dupont → (😀){6}$/);
    await rig.page.selectOption('#col-0-mode', 'keep');
    assert.match(await rig.page.$eval('.selected-count', (n) => n.textContent), /^1 /);
    await rig.page.selectOption('#col-1-mode', 'delete');
    assert.equal(await rig.page.$eval('.preview-table tbody td:nth-child(3)', (n) => n.classList.contains('deleted')), true);
  } finally {
    await rig.close();
  }
});

test('a JSON document lists its fields as text, with a mode per path', async () => {
  const fields = [
    { path: 'clients[0].<i>nom</i>', count: 1234, kind: 'string', samples: ['<b>Dupont</b>', 'Durand'], mac: false, ip: false },
    { path: 'clients[0].mac', count: 2, kind: 'string', samples: ['3C:22:FB:A1:09:7E'], mac: true, ip: false },
  ];
  const rig = await inStep2(() => previewReply(), {
    doc: docInfo(1, 'data.json', { kind: 'json' }),
    handlers: { json_fields: () => ({ fields, truncated: false }) },
  });
  try {
    await rig.page.waitForSelector('.json-table');
    assert.equal(rig.callsOf('preview').length, 0);
    assert.equal(await rig.page.$$eval('#sep', (n) => n.length), 0, 'no splitting for JSON');
    assert.equal(await rig.page.$$eval('.json-truncated', (n) => n.length), 0, 'a whole listing has no note');
    const cells = await rig.page.$$eval('.json-table tbody tr:first-child td', (tds) => tds.slice(0, 3).map((td) => td.textContent));
    assert.deepEqual(cells.slice(0, 2), ['clients[0].<i>nom</i>', '<b>Dupont</b> · Durand']);
    assert.match(cells[2], /^1\s?234$/);
    assert.equal(await rig.page.$$eval('.json-table i, .json-table b', (n) => n.length), 0);
    // The MAC field suggests the fake address until it is chosen.
    await rig.page.click('.json-table tbody tr:nth-child(2) .mode-suggestion');
    assert.equal(await rig.page.$eval('#field-1-mode', (n) => n.value), 'fakeMac');
    assert.equal(await rig.page.$$eval('.json-table tbody tr:nth-child(2) .mode-suggestion', (n) => n.length), 0);
    await rig.page.selectOption('#field-0-mode', 'numbering');
    assert.equal(await rig.page.$eval('#field-0-text', (n) => n.value), 'INOMI_');
    assert.deepEqual(await rig.page.$$eval('.json-table tbody tr.sel', (n) => n.length), 2);
  } finally {
    await rig.close();
  }
});

test('a JSON listing cut short says so in French and in English', async () => {
  const fields = ['a', 'b'].map((path) => ({ path, count: 1, kind: 'num', samples: ['1'], mac: false, ip: false }));
  const rig = await inStep2(() => previewReply(), {
    doc: docInfo(1, 'data.json', { kind: 'json' }),
    handlers: { json_fields: () => ({ fields, truncated: true }) },
  });
  const { page } = rig;
  const note = () => page.$$eval('.json-card .json-truncated', (n) => n.map((e) => e.textContent));
  try {
    await page.waitForSelector('.json-card .json-truncated');
    assert.deepEqual(await note(), ['Seuls les 2 premiers champs sont listés\u202f: le fichier en contient davantage. Les règles d\'un profil s\'appliquent aussi aux champs non listés.']);
    assert.equal(await page.$$eval('.json-table tbody tr', (n) => n.length), 2);
    await rig.event('menu', 'lang_en');
    await page.waitForFunction(() => document.querySelector('.json-truncated')?.textContent.startsWith('Only'));
    assert.deepEqual(await note(), ["Only the first 2 fields are listed: the file holds more. A profile's rules apply to the unlisted fields too."]);
  } finally {
    await rig.close();
  }
});

test('settings edits record in the history: undo of the separator reloads, of a mode does not', async () => {
  const rig = await inStep2(() => previewReply({ header: ['nom', 'ville'] }));
  const { page } = rig;
  try {
    await page.waitForSelector('.preview-table');
    await page.selectOption('#sep', 'tab');
    await waitFor(() => rig.callsOf('preview').at(-1).split.separator.kind === 'tab', 'the tab preview');
    await page.selectOption('#col-0-mode', 'numbering');
    await page.click('#col-0-text');
    await page.keyboard.press('End');
    await page.keyboard.type('ABC');
    // The burst of typing becomes one step, 600 ms after the last key.
    await new Promise((resolve) => setTimeout(resolve, 800));
    const requests = rig.callsOf('preview').length;

    await rig.event('menu', 'undo');
    assert.equal(await page.$eval('#col-0-text', (n) => n.value), 'NOM_', 'the typing undone at once');
    await rig.event('menu', 'undo');
    assert.equal(await page.$eval('#col-0-mode', (n) => n.value), 'keep');
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(rig.callsOf('preview').length, requests, 'a mode undone asks no preview');

    await rig.event('menu', 'undo');
    assert.equal(await page.$eval('#sep', (n) => n.value), 'auto');
    await waitFor(() => rig.callsOf('preview').length > requests, 'the reload after undoing the separator');
    assert.equal(rig.callsOf('preview').at(-1).split.separator.kind, 'auto');
    await rig.event('menu', 'redo');
    assert.equal(await page.$eval('#sep', (n) => n.value), 'tab');
  } finally {
    await rig.close();
  }
});

test('detections show their fields when ticked; another document chip loads its own preview', async () => {
  let next = 1;
  const rig = await openRig({
    reply: () => ({ docs: [docInfo(next++, 'a.csv'), docInfo(next++, 'b.csv')], errors: [] }),
    handlers: { preview: ({ id }) => previewReply({ header: [`doc${id}`, 'x'] }), anonymize: anonymizeReply },
  });
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.click('#continue');
    await page.waitForSelector('.preview-table');
    await page.check('#pattern-email');
    assert.equal(await page.$eval('#pattern-email-text', (n) => n.value), 'EMAIL_');
    assert.equal(await page.$eval('#pattern-email-start', (n) => n.value), '1');
    await page.check('#pattern-mac');
    assert.equal(await page.$$eval('#pattern-mac-text, #pattern-mac-start', (n) => n.length), 0);
    await page.fill('#pattern-email-start', '-4');
    await page.fill('#pattern-email-start', '7.9');

    const before = rig.callsOf('preview').length;
    await page.click('.doc-chip:nth-child(2)');
    await page.waitForFunction(() => document.querySelector('.col-name')?.textContent === 'doc2');
    assert.equal(rig.callsOf('preview').length, before + 1);
    assert.equal(rig.callsOf('preview').at(-1).id, 2);
    await page.click('.doc-chip.on');
    assert.equal(rig.callsOf('preview').length, before + 1, 'the active chip fetches nothing');

    // What the run receives is what was set.
    await page.selectOption('#col-1-mode', 'random:digits');
    await page.click('#run');
    await waitFor(() => rig.callsOf('anonymize').length === 1, 'the run');
    const { id, config } = rig.callsOf('anonymize')[0];
    assert.equal(id, 2);
    assert.deepEqual(config.patterns.slice(0, 1), [{ kind: 'email', enabled: true, text: 'EMAIL_', start: 7 }]);
    assert.equal(config.patterns[4].enabled, true);
    assert.deepEqual(config.columns, [{ index: 1, name: 'x', mode: { type: 'random', charset: 'digits' } }]);
  } finally {
    await rig.close();
  }
});

test('a preview reply for a document that is no longer active is not shown as the new one', async () => {
  let release;
  let next = 1;
  const rig = await openRig({
    reply: ({ paths }) => ({ docs: paths.map((p) => docInfo(next++, p.split('/').pop())), errors: [] }),
    handlers: {
      preview: ({ id }) =>
        id === 1 && !release ? new Promise((resolve) => (release = () => resolve(previewReply({ header: ['of-a', 'x'] })))) : previewReply({ header: ['of-b', 'x'] }),
    },
  });
  const { page } = rig;
  try {
    await openThroughDialog(rig);
    await page.click('#continue');
    await waitFor(() => typeof release === 'function', 'the first request');
    await rig.event('drag-drop', { paths: ['/d/b.csv'] });
    await page.waitForFunction(() => document.querySelector('.doc-chip.on')?.textContent === 'b.csv');
    release();
    await page.waitForSelector('#reload-preview');
    assert.equal(await page.$$eval('.preview-table', (n) => n.length), 0, "a's columns are not shown for b");
    await page.click('#reload-preview');
    await page.waitForFunction(() => document.querySelector('.col-name')?.textContent === 'of-b');
  } finally {
    await rig.close();
  }
});
