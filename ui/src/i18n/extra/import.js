// Texts of the import step that the main tables lack.
export default {
  fr: {
    'import.longText.one':
      'Texte long ({size}, {n} ligne) : affiché en lecture seule pour que la page reste fluide. OK le prend tel quel.',
    'import.longText.other':
      'Texte long ({size}, {n} lignes) : affiché en lecture seule pour que la page reste fluide. OK le prend tel quel.',
    'import.longTextClear': 'Effacer',
  },
  en: {
    'import.longText.one': 'Long text ({size}, {n} line): shown read-only so that the page stays responsive. OK takes it as it is.',
    'import.longText.other':
      'Long text ({size}, {n} lines): shown read-only so that the page stays responsive. OK takes it as it is.',
    'import.longTextClear': 'Clear',
  },
};
