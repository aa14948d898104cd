// Texts of the import views that the main tables lack.
export default { fr: {}, en: {} };
