// PageState: the only state of the page; every view is a function of it.
export function defaultConfig() {
  const pattern = (kind, text) => ({ kind, enabled: false, text, start: 1 });
  return {
    split: { separator: { kind: 'auto' }, hasHeader: true, skipLines: 0, quotes: true },
    columns: [],
    jsonRules: [],
    normalize: false,
    globalValues: false,
    words: [],
    wordsIgnoreCase: false,
    patterns: [
      pattern('email', 'EMAIL_'),
      pattern('phoneFr', 'TEL_'),
      pattern('iban', 'IBAN_'),
      pattern('nir', 'NIR_'),
      pattern('mac', ''),
      pattern('ip', ''),
    ],
  };
}

export function initialState() {
  return {
    view: 'anonymize',
    step: 1,
    docs: [],
    activeId: null,
    config: defaultConfig(),
    preview: null,
    jsonFields: null,
    previewLoading: false,
    results: [],
    table: { count: 0, groups: [], ignored: 0 },
    running: false,
    progress: null,
    runningName: '',
    reid: null,
    reidInput: '',
  };
}

// The one PageState object; views change it inside update() (core/render.js),
// and move between views and steps through core/navigation.js alone.
export const state = initialState();
