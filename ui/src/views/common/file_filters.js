// The file types the dialogs offer for data files: the open dialog, answers,
// restored texts and saved results all use the same list.
import { translate } from '../../i18n/index.js';

export const DATA_EXTENSIONS = ['txt', 'csv', 'tsv', 'log', 'dat', 'json', 'jsonl', 'ndjson', 'prn'];

export function dataFilters() {
  return [
    { name: translate('filters.data'), extensions: DATA_EXTENSIONS },
    { name: translate('filters.all'), extensions: ['*'] },
  ];
}
