// Texts of the question asked before quitting with unsaved table entries.
export default {
  fr: {
    'quit.title': 'Quitter sans enregistrer la table ?',
    'quit.text.one':
      "{n} correspondance de la table n'est enregistrée dans aucun fichier. Sans elle, les réponses de l'IA ne pourront plus être rétablies.",
    'quit.text.other':
      "{n} correspondances de la table ne sont enregistrées dans aucun fichier. Sans elles, les réponses de l'IA ne pourront plus être rétablies.",
    'quit.save': 'Enregistrer la table…',
    'quit.discard': 'Quitter sans enregistrer',
    'quit.stay': 'Rester',
  },
  en: {
    'quit.title': 'Quit without saving the table?',
    'quit.text.one':
      "{n} entry of the table is not saved in any file. Without it, the AI's answers can no longer be restored.",
    'quit.text.other':
      "{n} entries of the table are not saved in any file. Without them, the AI's answers can no longer be restored.",
    'quit.save': 'Save the table…',
    'quit.discard': 'Quit without saving',
    'quit.stay': 'Stay',
  },
};
