// Texts of the columns step that the main tables lack.
export default {
  fr: {
    'fixed.keys':
      "Au clavier : ← et → déplacent le curseur (Maj : de 10), Entrée pose une limite au curseur ou retire celle qui s'y trouve ; ← et → déplacent alors la limite, Suppr la retire, Échap la lâche.",
    'fixed.caret': 'Curseur après le caractère {n}',
    'fixed.caretOnLimit': 'Curseur après le caractère {n}, sur une limite',
    'fixed.placed': 'Limite posée après le caractère {n}.',
    'fixed.moved': 'Limite déplacée après le caractère {n}.',
    'fixed.removed': 'Limite retirée.',
    'fixed.released': 'Limite lâchée après le caractère {n}.',
  },
  en: {
    'fixed.keys':
      'From the keyboard: ← and → move the caret (Shift: by 10), Enter sets a limit at the caret or removes the one there; ← and → then move the limit, Delete removes it, Escape lets go of it.',
    'fixed.caret': 'Caret after character {n}',
    'fixed.caretOnLimit': 'Caret after character {n}, on a limit',
    'fixed.placed': 'Limit set after character {n}.',
    'fixed.moved': 'Limit moved after character {n}.',
    'fixed.removed': 'Limit removed.',
    'fixed.released': 'Limit let go after character {n}.',
  },
};
