// Texts of the results views that the main tables lack.
export default {
  fr: {
    'results.busy': "Une opération est en cours : attendez qu'elle se termine.",
    'results.unchanged':
      "Aucune règle n'a rien changé dans ce fichier : ses valeurs sont restées telles quelles, il n'est pas pseudonymisé.",
    // The core counts the cells removed with their column (the members
    // removed, for JSON), not the columns.
    'results.stats.deletedCells.one': '{n} cellule supprimée avec sa colonne',
    'results.stats.deletedCells.other': '{n} cellules supprimées avec leur colonne',
    'results.stats.deletedFields.one': '{n} champ supprimé',
    'results.stats.deletedFields.other': '{n} champs supprimés',
  },
  en: {
    'results.busy': 'An operation is in progress: wait for it to finish.',
    'results.unchanged': 'No rule changed anything in this file: its values are unchanged, it is not pseudonymized.',
    'results.stats.deletedCells.one': '{n} cell removed with its column',
    'results.stats.deletedCells.other': '{n} cells removed with their column',
    'results.stats.deletedFields.one': '{n} field removed',
    'results.stats.deletedFields.other': '{n} fields removed',
  },
};
