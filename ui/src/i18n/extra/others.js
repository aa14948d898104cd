// Texts of the others views that the main tables lack.
export default {
  fr: {
    'reid.copied': 'Texte avec les vraies valeurs copié.',
    'reid.fileTooBig': "Ce fichier est trop volumineux pour être une réponse de l'IA (plus de 30 Mo) : il n'a pas été ouvert.",
    'profiles.fileTooBig': "Ce fichier est trop volumineux pour être un profil (plus de 30 Mo) : il n'a pas été ouvert.",
    'table.fileTooBig':
      "Ce fichier est trop volumineux pour être une table de correspondance (plus de 4 Go) : il n'a pas été ouvert.",
  },
  en: {
    'reid.copied': 'Text with the real values copied.',
    'reid.fileTooBig': 'This file is too large to be an answer from the AI (over 30 MB): it was not opened.',
    'profiles.fileTooBig': 'This file is too large to be a profile (over 30 MB): it was not opened.',
    'table.fileTooBig': 'This file is too large to be a mapping table (over 4 GB): it was not opened.',
  },
};
