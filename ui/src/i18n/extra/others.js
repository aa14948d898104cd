// Texts of the others views that the main tables lack.
export default {
  fr: {
    'reid.copied': 'Texte avec les vraies valeurs copié.',
    'reid.fileTooBig': "Ce fichier est trop volumineux pour être une réponse de l'IA (plus de 30 Mo) : il n'a pas été ouvert.",
  },
  en: {
    'reid.copied': 'Text with the real values copied.',
    'reid.fileTooBig': 'This file is too large to be an answer from the AI (over 30 MB): it was not opened.',
  },
};
