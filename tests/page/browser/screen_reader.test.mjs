// What a screen reader meets, read from Chromium's accessibility tree: the
// mode lists and the profiles' buttons named after their column, field or
// profile, the run's progress bar with its value, and the polite live region
// that reads out the end of a run and errors.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, rejectWith } from '../rig.mjs';
import { openStep3, textDoc, reply } from '../support/step3_rig.mjs';
import { previewReply } from './import_fixtures.mjs';
import { defaultConfig } from '../../../ui/src/app/state.js';

after(closeBrowser);

// The isolate marks around a value in a text (text/bidi.js) are no part of
// what is read; the tree's snapshot writes every space as a plain one.
const plain = (text) => text.replace(/[\u2068\u2069]/g, '').replace(/\s/g, ' ');

// The accessible names of the elements of `role` within `scope`, in the tree's order.
async function names(scope, role) {
  const found = scope.getByRole(role);
  const out = [];
  for (let i = 0; i < (await found.count()); i += 1) {
    const snapshot = await found.nth(i).ariaSnapshot();
    out.push(plain(snapshot.match(/^- \w+ "((?:[^"\\]|\\.)*)"/)?.[1]?.replace(/\\"/g, '"') ?? ''));
  }
  return out;
}

const LANGUAGES = [
  {
    lang: 'fr',
    columns: ['Traitement de la colonne « nom »', 'Traitement de la colonne « ville »', 'Traitement de la colonne 3'],
    fields: ['Traitement du champ « client.nom »', 'Traitement du champ « contact.nom »'],
    profiles: [
      'Appliquer le profil « Export CRM »', 'Exporter le profil « Export CRM »', 'Supprimer le profil « Export CRM »',
      'Appliquer le profil « Paie »', 'Exporter le profil « Paie »', 'Supprimer le profil « Paie »',
    ],
    progress: 'Pseudonymisation de « clients.csv »',
    unknown: 'En cours…',
  },
  {
    lang: 'en',
    columns: ['Processing of column "nom"', 'Processing of column "ville"', 'Processing of column 3'],
    fields: ['Processing of field "client.nom"', 'Processing of field "contact.nom"'],
    profiles: [
      'Apply profile "Export CRM"', 'Export profile "Export CRM"', 'Delete profile "Export CRM"',
      'Apply profile "Paie"', 'Export profile "Paie"', 'Delete profile "Paie"',
    ],
    progress: 'Pseudonymizing "clients.csv"',
    unknown: 'In progress…',
  },
];

const PROFILES = ['Export CRM', 'Paie'].map((name) => ({ name, version: 1, config: defaultConfig() }));
const FIELDS = ['client.nom', 'contact.nom'].map((path) => ({ path, count: 2, samples: ['Dupont'], mac: false, ip: false }));

for (const { lang, columns, fields, profiles } of LANGUAGES) {
  test(`${lang}: each mode list and each profile button is named after its column, field or profile`, async () => {
    const rig = await openStep3({
      storage: { lang },
      handlers: {
        // Two named columns and a third past the header's end.
        preview: () => previewReply({ header: ['nom', 'ville'], rows: [['Dupont', 'Lyon', 'x']], ncols: 3 }),
        json_fields: () => ({ fields: FIELDS, truncated: false }),
        profiles_list: () => PROFILES,
      },
    });
    const { page } = rig;
    try {
      await rig.setState({ docs: [textDoc(1, 'clients.csv')], activeId: 1, view: 'anonymize', step: 2 });
      await page.evaluate(() => window.__page.runAction('loadPreview'));
      await page.waitForSelector('#col-2-mode');
      assert.deepEqual(await names(page.locator('.preview-table'), 'combobox'), columns);
      // French typography in the name itself: narrow no-break spaces inside « ».
      const typed = await page.getAttribute('#col-0-mode', 'aria-label');
      assert.equal(plain(typed), columns[0]);
      if (lang === 'fr') assert.match(typed, /«\u202f.*\u202f»/);

      await rig.setState({ docs: [{ ...textDoc(2, 'clients.json'), kind: 'json' }], activeId: 2, preview: null, jsonFields: null });
      await page.evaluate(() => window.__page.runAction('loadPreview'));
      await page.waitForSelector('#field-1-mode');
      assert.deepEqual(await names(page.locator('.json-card'), 'combobox'), fields);

      await page.evaluate(() => window.__page.setView('profiles'));
      await page.waitForSelector('.profile-card');
      assert.deepEqual(await names(page.locator('.profile-list'), 'button'), profiles);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  });
}

// A promise the test settles by hand.
function gate() {
  let open;
  const promise = new Promise((resolve) => (open = resolve));
  return { promise, open };
}

// The progress bar as the accessibility tree has it.
const bar = (page) =>
  page.getByRole('progressbar').evaluate((node) =>
    Object.fromEntries(['aria-valuemin', 'aria-valuemax', 'aria-valuenow', 'aria-valuetext', 'aria-label'].map((n) => [n, node.getAttribute(n)])),
  );

// What the live regions of the page hold: [selector-ish name, text].
const liveRegions = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('[aria-live], [role="status"], [role="log"], [role="alert"]')].map((node) => ({
      id: node.id,
      role: node.getAttribute('role'),
      live: node.getAttribute('aria-live'),
      atomic: node.getAttribute('aria-atomic'),
      text: node.textContent.replace(/[\u2068\u2069]/g, ''),
    })),
  );

for (const { lang, progress, unknown } of LANGUAGES) {
  test(`${lang}: the run's progress has a value, its end and its errors are read out once, politely`, async () => {
    const finish = gate();
    let failing = false;
    const rig = await openStep3({
      storage: { lang },
      handlers: {
        anonymize: async ({ id }) => {
          if (failing) throw rejectWith({ code: 'notFound', detail: 'x' });
          await finish.promise;
          return reply(10 + id, id);
        },
        result_columns: () => null,
      },
    });
    const { page } = rig;
    try {
      // The live region is there before its first message, and empty.
      assert.deepEqual(await liveRegions(page), [{ id: 'toasts', role: 'status', live: 'polite', atomic: 'false', text: '' }]);

      await rig.setState({ docs: [textDoc(1, 'clients.csv')], activeId: 1, step: 2 });
      await page.evaluate(() => Object.assign(window.__page.state.config, { columns: [{ index: 0, mode: { type: 'numbering', text: 'NOM_', start: 1 } }] }));
      await rig.start('runDocuments', false);
      await page.waitForSelector('[role="progressbar"]');
      const named = (values) => ({ 'aria-valuemin': '0', 'aria-valuemax': '100', 'aria-label': progress, ...values });
      const label = async () => plain((await bar(page))['aria-label']);
      assert.equal(await label(), progress);

      const channel = rig.callsOf('anonymize')[0].onProgress;
      await rig.message(channel, { done: 3, total: 8 });
      assert.deepEqual({ ...(await bar(page)), 'aria-label': await label() }, named({ 'aria-valuenow': '38', 'aria-valuetext': null }));
      // A total not known yet: no value, a text saying the run is under way.
      await rig.message(channel, { done: 5, total: 0 });
      assert.deepEqual({ ...(await bar(page)), 'aria-label': await label() }, named({ 'aria-valuenow': null, 'aria-valuetext': unknown }));
      await rig.message(channel, { done: 4, total: 4 });
      assert.deepEqual({ ...(await bar(page)), 'aria-label': await label() }, named({ 'aria-valuenow': '100', 'aria-valuetext': null }));
      // The progress itself is not read out as it moves.
      assert.equal(await page.getByRole('progressbar').evaluate((node) => node.closest('[aria-live], [role="status"]')), null);

      finish.open();
      await page.waitForFunction(() => !window.__page.state.running);
      const done = await rig.p('export.doneToast', 1);
      let regions = await liveRegions(page);
      assert.equal(regions.filter((r) => r.text.includes(done)).length, 1, 'the end of the run is read out once');
      assert.ok(regions.find((r) => r.id === 'toasts').text.includes(done));

      failing = true;
      await rig.start('runDocuments', false);
      await rig.waitShown('error');
      const error = await rig.t('errors.notFound');
      regions = await liveRegions(page);
      assert.equal(regions.filter((r) => r.text.includes(error)).length, 1, 'the error is read out once');
      assert.ok(regions.find((r) => r.id === 'toasts').text.includes(error));
      assert.deepEqual(regions.map((r) => [r.id, r.role, r.live]), [['toasts', 'status', 'polite']]);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  });
}
