// The rules of step 2 without any drawing: column and JSON rules, the width
// of the preview table, JSON field names.

// The core lists at most this many cells of a record (the header's too),
// however many fields it has.
export const PREVIEW_COLUMNS = 1000;

// The preview table draws its columns this many at a time.
export const COLUMN_BATCH = 100;

// Columns shown: the longest row or the header, whichever is wider, as far as
// the core sent their cells.
export function previewWidth(preview) {
  return Math.min(PREVIEW_COLUMNS, Math.max(preview?.maxCols ?? 0, preview?.header?.length ?? 0));
}

// The rules with the one of `index` replaced; keep (null) removes it. Sorted
// by index, at most one per index.
export function withColumnRule(columns, index, name, mode) {
  const rest = columns.filter((rule) => rule.index !== index);
  if (mode) rest.push({ index, name: name ?? null, mode });
  return rest.sort((a, b) => a.index - b.index);
}

// The JSON rules with the one of `path` replaced; a new rule goes last.
export function withJsonRule(rules, path, mode) {
  const rest = rules.filter((rule) => rule.path !== path);
  if (mode) rest.push({ path, mode });
  return rest;
}

// The last component of a field path ("clients[0].nom" → "nom").
export function jsonFieldName(path) {
  const pieces = String(path).split(/[.[\]]/).filter((piece) => piece !== '');
  return pieces.length ? pieces[pieces.length - 1] : '';
}

export const IRREGULAR_LISTED = 8;
