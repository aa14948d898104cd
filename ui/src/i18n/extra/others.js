// Texts of the others views that the main tables lack.
export default { fr: {}, en: {} };
