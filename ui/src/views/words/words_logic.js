// The word list of the settings: numbering of new rows and what counts as work.
import { isBlank } from '../common/blank_text.js';

// A new row numbers its replacement after the rows already there, so removing
// a row and adding one may repeat a number; the user can rename it.
export function newWordRow(words) {
  return { word: '', replacement: `MOT_${words.length + 1}` };
}

// Rows with a blank word travel with the settings but replace nothing.
export function wordsToReplace(words) {
  let n = 0;
  for (const rule of words ?? []) if (!isBlank(rule.word)) n += 1;
  return n;
}
