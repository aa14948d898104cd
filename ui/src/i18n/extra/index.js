// Texts that a view needs beyond the main tables, one file per group of views.
import resultsTexts from './results.js';
import othersTexts from './others.js';
import frameTexts from './frame.js';
import importTexts from './import.js';
import columnsTexts from './columns.js';
import quitTexts from './quit.js';

const parts = [frameTexts, importTexts, columnsTexts, resultsTexts, othersTexts, quitTexts];
export const extraTexts = {
  fr: Object.assign({}, ...parts.map((p) => p.fr)),
  en: Object.assign({}, ...parts.map((p) => p.en)),
};
