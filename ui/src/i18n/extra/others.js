// Texts of the others views that the main tables lack.
export default {
  fr: {
    'reid.copied': 'Texte avec les vraies valeurs copié.',
  },
  en: {
    'reid.copied': 'Text with the real values copied.',
  },
};
