// Texts of the results views that the main tables lack.
export default {
  fr: {
    'results.busy': "Une opération est en cours : attendez qu'elle se termine.",
  },
  en: {
    'results.busy': 'An operation is in progress: wait for it to finish.',
  },
};
