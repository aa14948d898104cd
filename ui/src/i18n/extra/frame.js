// Texts of the frame views that the main tables lack.
export default {
  fr: {
    'about.version': 'Version {v}',
    'about.legal': 'Mentions légales',
    'about.copyright': '© 2026 {app}. Tous droits réservés.',
    'errors.ioFailed': "Le fichier n'a pas pu être lu ou écrit.",
    // What stands between a label and what it introduces ("Détail : …").
    'common.colon': '\u202f: ',
    'about.noLegal': "Aucune page de mentions légales n'est configurée dans cette version.",
  },
  en: {
    'about.version': 'Version {v}',
    'about.legal': 'Legal notice',
    'about.copyright': '© 2026 {app}. All rights reserved.',
    'errors.ioFailed': 'The file could not be read or written.',
    'common.colon': ': ',
    'about.noLegal': 'No legal notice page is configured in this version.',
  },
};
