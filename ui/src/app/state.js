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
    // Result ids whose irregular or unrecognized decision is in flight.
    deciding: [],
    // Commands in flight that change the shared table (a run waits for them).
    tableChanges: 0,
    // Each result's columns for an export, by result id: { columns, sel }.
    exportColumns: {},
    // The stored profiles as last listed (null: to list again) and the name typed.
    profiles: { list: null, loading: false },
    profileName: '',
    // The limit of the fixed-width ruler that the arrow keys move, and the
    // ruler's caret (a position between two characters) where Enter sets one.
    rulerLimit: null,
    rulerCaret: 1,
  };
}

// The one PageState object; views change it inside update() (app/render.js),
// and move between views and steps through app/navigation.js alone.
export const state = initialState();
