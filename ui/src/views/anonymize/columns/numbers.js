// Reading whole numbers typed into the page's number fields.

// The largest whole number not above the value; 0 for a negative or
// unreadable one.
export function wholeNumber(value) {
  const text = typeof value === 'string' ? value.trim() : value;
  if (text === '' || text === null || text === undefined) return 0;
  const n = Number(text);
  if (!Number.isFinite(n) || n < 0) return 0;
  return Math.min(Math.floor(n), Number.MAX_SAFE_INTEGER);
}
