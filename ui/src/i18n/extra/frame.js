// Texts of the frame views that the main tables lack.
export default { fr: {}, en: {} };
