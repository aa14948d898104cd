// The message of a rejection: an error record by its code, a plain text of the
// framework after the generic opening.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { describeError, errorMessage } from '../../../ui/src/text/errors.js';
import { translate, setLanguage } from '../../../ui/src/i18n/index.js';

const french = {
  'errors.other': "Une erreur inattendue s'est produite",
  'errors.detail': 'Détail',
  'errors.notFound': "Ce fichier n'est plus disponible : rouvrez-le.",
  'errors.clipboard': 'La copie a échoué : rien n\'a été copié.',
  'errors.io': 'Lecture ou écriture impossible : ouvert ailleurs ? disque plein ?',
  'errors.ioFailed': 'Lecture ou écriture impossible.',
  'common.colon': '\u202f: ',
};
const text = (key) => french[key];

test('error records and framework texts give the page\'s own messages', () => {
  const cases = [
    [{ code: 'notFound', detail: 'document 4 introuvable' }, french['errors.notFound']],
    [{ code: 'other', detail: 'panne interne' }, french['errors.other']],
    [{ code: 'unknownCode', detail: 'ce que dit le cœur' }, `${french['errors.other']} (ce que dit le cœur)`],
    [{ code: 'unknownCode' }, `${french['errors.other']} ()`],
    // A code named like a member of every object is still unknown.
    [{ code: 'toString', detail: 'd' }, `${french['errors.other']} (d)`],
    [
      { code: 'clipboard', detail: 'presse-papiers indisponible : Access is denied : again' },
      `${french['errors.clipboard']} Détail\u202f: Access is denied : again`,
    ],
    [{ code: 'clipboard', detail: 'sans séparateur' }, `${french['errors.clipboard']} Détail\u202f: sans séparateur`],
    [{ code: 'clipboard', detail: '' }, french['errors.clipboard']],
    // A read or write failure whose cause the core names shows that cause,
    // not the general message's guesses.
    [
      { code: 'io', detail: "erreur de lecture ou d'écriture : c'est un dossier, pas un fichier" },
      `${french['errors.ioFailed']} Détail\u202f: c'est un dossier, pas un fichier`,
    ],
    [
      { code: 'io', detail: "erreur de lecture ou d'écriture : ce n'est pas un fichier ordinaire" },
      `${french['errors.ioFailed']} Détail\u202f: ce n'est pas un fichier ordinaire`,
    ],
    [
      { code: 'io', detail: "erreur de lecture ou d'écriture : Read-only file system (os error 30)" },
      `${french['errors.ioFailed']} Détail\u202f: Read-only file system (os error 30)`,
    ],
    [{ code: 'io', detail: "erreur de lecture ou d'écriture : " }, french['errors.io']],
    [{ code: 'io', detail: '' }, french['errors.io']],
    [{ code: 'io' }, french['errors.io']],
    [
      'invalid args `id` for command `close_doc`: invalid type: string "x", expected u64',
      `${french['errors.other']} (invalid args \`id\` for command \`close_doc\`: invalid type: string "x", expected u64)`,
    ],
    ['Command nosuch not found', `${french['errors.other']} (Command nosuch not found)`],
    [null, `${french['errors.other']} (null)`],
  ];
  for (const [error, expected] of cases) assert.equal(describeError(error, text), expected, JSON.stringify(error));
});

test('errorMessage reads the page\'s tables in the current language', () => {
  for (const lang of ['fr', 'en']) {
    setLanguage(lang);
    const other = translate('errors.other');
    assert.equal(errorMessage({ code: 'noSuchCode', detail: 'd' }), `${other} (d)`);
    assert.equal(errorMessage('boom'), `${other} (boom)`);
    const notFound = translate('errors.notFound');
    // Until the tables hold the message, the code counts as unknown.
    const expected = notFound === 'errors.notFound' ? `${other} (x)` : notFound;
    assert.equal(errorMessage({ code: 'notFound', detail: 'x' }), expected);
    const folder = errorMessage({ code: 'io', detail: "erreur de lecture ou d'écriture : c'est un dossier, pas un fichier" });
    const colon = { fr: '\u202f: ', en: ': ' }[lang];
    assert.equal(folder, `${translate('errors.ioFailed')} ${translate('errors.detail')}${colon}c'est un dossier, pas un fichier`);
    assert.notEqual(translate('errors.ioFailed'), 'errors.ioFailed', lang);
  }
  setLanguage('fr');
});

test('a cause and a refused file\'s name are set off with the language\'s own colon', async () => {
  const { refusalMessage } = await import('../../../ui/src/views/anonymize/import/refusal_message.js');
  const { labelled } = await import('../../../ui/src/i18n/index.js');
  const io = { code: 'io', detail: "erreur de lecture ou d'écriture : Input/output error (os error 5)" };
  const clipboard = { code: 'clipboard', detail: 'presse-papiers indisponible : occupé' };
  const cases = [
    ['fr', () => errorMessage(io), "Le fichier n'a pas pu être lu ou écrit. Détail\u202f: Input/output error (os error 5)"],
    ['en', () => errorMessage(io), 'The file could not be read or written. Detail: Input/output error (os error 5)'],
    ['fr', () => errorMessage(clipboard), /^La copie a échoué\u202f: .* Détail\u202f: occupé$/],
    ['en', () => errorMessage(clipboard), /^Copy failed: .* Detail: occupé$/],
    ['fr', () => labelled('\u2068mem\u2069', refusalMessage(io)),
      "\u2068mem\u2069\u202f: Le fichier n'a pas pu être lu ou écrit. Détail\u202f: Input/output error (os error 5)"],
    ['en', () => labelled('\u2068mem\u2069', refusalMessage(io)),
      '\u2068mem\u2069: The file could not be read or written. Detail: Input/output error (os error 5)'],
    // The name is joined, not substituted: its braces stay as they are.
    ['en', () => labelled('{text}.csv', 'x'), '{text}.csv: x'],
  ];
  for (const [lang, message, expected] of cases) {
    setLanguage(lang);
    const shown = message();
    if (expected instanceof RegExp) assert.match(shown, expected, lang);
    else assert.equal(shown, expected, lang);
  }
  setLanguage('fr');
});
