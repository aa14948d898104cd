// Texts of the frame views that the main tables lack.
export default {
  fr: {
    'about.version': 'Version {v}',
    'about.legal': 'Mentions légales',
  },
  en: {
    'about.version': 'Version {v}',
    'about.legal': 'Legal notice',
  },
};
