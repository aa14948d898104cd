// Texts of the others views that the main tables lack.
export default {
  fr: {
    'reid.copied': 'Texte avec les vraies valeurs copié.',
    'reid.fileTooBig': "Ce fichier est trop volumineux pour être une réponse de l'IA (plus de 30 Mo) : il n'a pas été ouvert.",
    'reid.longAnswer.one':
      'Réponse longue ({size}, {n} ligne) : affichée en lecture seule pour que la page reste fluide. « Modifier le texte » la rend modifiable sur place.',
    'reid.longAnswer.other':
      'Réponse longue ({size}, {n} lignes) : affichée en lecture seule pour que la page reste fluide. « Modifier le texte » la rend modifiable sur place.',
    'reid.longAnswerEditing.one':
      'Réponse longue ({size}, {n} ligne), modifiable ici : seule la partie affichée est mise en page, pour que la page reste fluide.',
    'reid.longAnswerEditing.other':
      'Réponse longue ({size}, {n} lignes), modifiable ici : seule la partie affichée est mise en page, pour que la page reste fluide.',
    'reid.editAnswer': 'Modifier le texte',
    'reid.clearAnswer': 'Effacer',
    'profiles.fileTooBig': "Ce fichier est trop volumineux pour être un profil (plus de 30 Mo) : il n'a pas été ouvert.",
    'table.fileTooBig':
      "Ce fichier est trop volumineux pour être une table de correspondance (plus de 4 Go) : il n'a pas été ouvert.",
  },
  en: {
    'reid.copied': 'Text with the real values copied.',
    'reid.fileTooBig': 'This file is too large to be an answer from the AI (over 30 MB): it was not opened.',
    'reid.longAnswer.one':
      'Long answer ({size}, {n} line): shown read-only so that the page stays responsive. “Edit the text” makes it editable in place.',
    'reid.longAnswer.other':
      'Long answer ({size}, {n} lines): shown read-only so that the page stays responsive. “Edit the text” makes it editable in place.',
    'reid.longAnswerEditing.one':
      'Long answer ({size}, {n} line), editable here: only the part in sight is laid out, so that the page stays responsive.',
    'reid.longAnswerEditing.other':
      'Long answer ({size}, {n} lines), editable here: only the part in sight is laid out, so that the page stays responsive.',
    'reid.editAnswer': 'Edit the text',
    'reid.clearAnswer': 'Clear',
    'profiles.fileTooBig': 'This file is too large to be a profile (over 30 MB): it was not opened.',
    'table.fileTooBig': 'This file is too large to be a mapping table (over 4 GB): it was not opened.',
  },
};
