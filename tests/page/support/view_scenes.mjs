// Every view of the page filled with long, awkward content: file names without
// a space, the widest modes and separators, long column names. Shared by the
// layout test and the screenshot script (tests/page/view_shots.mjs).
import { openPage, bootHandlers } from '../rig.mjs';

const LONG_NAME =
  'export_clients_2024_tous_les_sites_regionaux_version_finale_relue_et_corrigee_par_le_service_qualite_avant_envoi_au_prestataire_externe_pour_analyse_des_reclamations.csv';
const LONG_COLUMN = 'identifiant_interne_du_client_dans_le_systeme_de_facturation';

function doc(id, name, extra = {}) {
  return {
    id, name, size: 184320, encoding: 'utf8', encodingLabel: 'UTF-8', eol: 'LF', lines: 2400, kind: 'text',
    repaired: 0, normalized: false, ...extra,
  };
}

const DOCS = [doc(1, LONG_NAME), doc(2, `${LONG_NAME.replace('.csv', '')}_suite.json`, { kind: 'json' }), doc(3, 'petit.csv')];

const HEADER = ['id', 'Prénom', LONG_COLUMN, 'adresse MAC', 'adresse IP', 'ville'];
const ROWS = Array.from({ length: 12 }, (_, i) => [
  String(i + 1), 'Camille', `C-${100000 + i}-${LONG_COLUMN}`, '3C:22:FB:A1:09:7E', `192.168.1.${i + 10}`, 'Lyon',
]);

function preview(separator) {
  return {
    separator, confidence: 0.97, ncols: 6, maxCols: 6, header: HEADER,
    rows: ROWS.map((cells, i) => ({ lineNo: i + 2, cells, irregular: false })),
    totalRecords: 2400, irregularCount: 0, irregularLines: [],
    hints: HEADER.map((_, i) => ({ mac: i === 3, ip: i === 4 })),
    rawLines: [HEADER.join('   '), ...ROWS.map((r) => r.join('   '))],
    headerSuspect: false,
  };
}

// The widest labels of the mode list on the columns.
const COLUMNS = [
  { index: 1, name: 'Prénom', mode: { type: 'numbering', text: 'PRENOM_', start: 1 } },
  { index: 2, name: LONG_COLUMN, mode: { type: 'random_alnum' } },
  { index: 3, name: 'adresse MAC', mode: { type: 'fakeMac' } },
  { index: 4, name: 'adresse IP', mode: { type: 'fakeIp' } },
  { index: 5, name: 'ville', mode: { type: 'delete' } },
];

function stats() {
  return {
    cellsReplaced: 9600, cellsCleared: 0, columnsDeleted: 2400, globalReplaced: 12, wordsReplaced: 3, patternsReplaced: 41,
    newEntries: 2400, irregularCount: 3, irregularLines: [14, 77, 2048], cellsUnrecognized: 0, unrecognizedLines: [],
    overflowCount: 0, overflowLines: [],
  };
}

function result(resultId, docId) {
  return {
    resultId, docId, truncated: false, size: 184000, tableSize: 2400, stats: stats(),
    preview: `id;Prénom;${LONG_COLUMN};adresse MAC\n1;PRENOM_1;Q7x2Kp9;02:00:5E:10:00:01\n`,
  };
}

const REID_INPUT = `Voici le tableau demandé pour PRENOM_1 et PRENOM_2 : ${LONG_NAME}\n`.repeat(12);

// Each scene: [name, what it puts into the page's state, settings, what the user
// does then].
export const SCENES = [
  ['import', () => ({ view: 'anonymize', step: 1, docs: DOCS, activeId: 1 })],
  ['columns', () => ({ view: 'anonymize', step: 2, docs: DOCS, activeId: 1, preview: preview({ kind: 'semicolon' }) })],
  [
    'columns-fixed',
    () => ({ view: 'anonymize', step: 2, docs: DOCS, activeId: 1, preview: preview({ kind: 'fixed', positions: [3, 14, 80] }) }),
    { split: { separator: { kind: 'fixed', positions: [3, 14, 80] }, hasHeader: true, skipLines: 0, quotes: true } },
  ],
  ['results', () => ({ view: 'anonymize', step: 3, docs: DOCS, activeId: 1, results: [result(11, 1), result(12, 2)] })],
  [
    'running',
    () => ({
      view: 'anonymize', step: 3, docs: DOCS, activeId: 1, results: [result(11, 1)], running: true,
      progress: { done: 3, total: 8 }, runningName: LONG_NAME,
    }),
  ],
  [
    'reidentify',
    () => ({
      view: 'reidentify',
      reidInput: REID_INPUT,
      reid: {
        input: REID_INPUT, restoredId: 1, output: REID_INPUT.replaceAll('PRENOM_1', 'Camille'), replaced: 24,
        unknown: ['PRENOM_99', `${LONG_COLUMN}_7`], near: [{ found: 'PRENOM 2', expected: 'PRENOM_2' }], ambiguous: [],
        shared: [{ replacement: 'MOT_2', originals: ['Nice', 'Paris'] }],
      },
    }),
  ],
  // A long answer opened from a file: shown read-only under its note.
  [
    'reidentify-long',
    () => ({ view: 'reidentify' }),
    null,
    async (page) => {
      await page.click('#reid-import');
      await page.waitForSelector('#reid-long');
    },
  ],
  ['words', () => ({ view: 'words' }), { words: [{ word: LONG_NAME, replacement: 'FICHIER' }, { word: 'Dupont', replacement: '' }] }],
  ['profiles', () => ({ view: 'profiles' })],
];

// Just long enough to be shown read-only.
const LONG_ANSWER = Array.from(
  { length: 1500 },
  (_, i) => `${i + 1}. PRENOM_${(i % 40) + 1} (${LONG_COLUMN}_${i}) a rappelé le client au sujet de sa facture.`,
).join('\n');

function handlers() {
  return {
    ...bootHandlers(),
    pick_files: () => ['/home/u/reponse_ia.txt'],
    read_text_file: () => LONG_ANSWER,
    table_info: () => ({ count: 2400, groups: [], ignored: 0 }),
    preview: () => preview({ kind: 'semicolon' }),
    json_fields: () => ({ fields: [], truncated: false }),
    result_columns: () => ({ names: HEADER, hasHeader: true }),
    profiles_list: () => [
      { name: `Profil ${LONG_COLUMN}`, version: 1, config: { split: { separator: { kind: 'semicolon' } }, columns: COLUMNS } },
    ],
  };
}

// Opens the page in `lang` at `width` px and shows the named scene; `more`
// answers commands besides the scenes' own.
export async function openScene(name, { lang = 'fr', width = 960, height = 800, colorScheme = 'light', more = {} } = {}) {
  const [, stateOf, config, then] = SCENES.find(([n]) => n === name);
  const rig = await openPage({
    entry: 'tests/page/support/page_entry.js',
    handlers: { ...handlers(), ...more },
    storage: { lang },
    colorScheme,
    viewport: { width, height },
  });
  const { page } = rig;
  await page.waitForFunction(() => window.__page !== undefined && window.__page.state.table.count === 2400);
  await page.evaluate(
    ([fields, columns, extra]) => {
      const { state, render } = window.__page;
      Object.assign(state.config, { columns }, extra ?? {});
      Object.assign(state, fields);
      render();
    },
    [stateOf(), COLUMNS, config ?? null],
  );
  if (then) await then(page);
  if (name === 'profiles') await page.waitForSelector('.profile-row');
  if (name === 'results') await page.waitForSelector('.result-card .column-chips .chip');
  return rig;
}
