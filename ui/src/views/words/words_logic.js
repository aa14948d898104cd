// The word list of the settings: numbering of new rows and what counts as work.
import { isBlank } from '../common/blank_text.js';

// A new row is offered a replacement that no row of the list holds: two
// words with one replacement could not both be restored. The number follows
// the rows already there, and moves on past any taken.
export function newWordRow(words) {
  const taken = new Set((words ?? []).map((w) => w.replacement));
  let n = (words ?? []).length + 1;
  while (taken.has(`MOT_${n}`)) n += 1;
  return { word: '', replacement: `MOT_${n}` };
}

// Rows with a blank word travel with the settings but replace nothing.
export function wordsToReplace(words) {
  let n = 0;
  for (const rule of words ?? []) if (!isBlank(rule.word)) n += 1;
  return n;
}

// The indexes of the rows whose replacement another row that replaces
// something holds too: restoring could not tell their words apart.
export function duplicateReplacements(words) {
  const rows = new Map();
  (words ?? []).forEach((rule, index) => {
    if (isBlank(rule.word) || !rule.replacement) return;
    if (!rows.has(rule.replacement)) rows.set(rule.replacement, []);
    rows.get(rule.replacement).push(index);
  });
  const duplicates = new Set();
  for (const list of rows.values()) if (list.length > 1) for (const index of list) duplicates.add(index);
  return duplicates;
}
