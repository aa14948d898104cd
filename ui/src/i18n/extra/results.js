// Texts of the results views that the main tables lack.
export default { fr: {}, en: {} };
