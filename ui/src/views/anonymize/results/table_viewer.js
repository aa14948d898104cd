// The table viewer: the first entries of the mapping table, read-only. The
// originals are real values: they go in as text, never as markup.
import { buildElement as el } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { api } from '../../../host/page_bridge.js';
import { showError } from '../../../widgets/toasts.js';
import { openModal } from '../../../widgets/dialogs.js';
import { isolate } from '../../../text/bidi.js';
import { translate, plural, formatNumber } from '../../../i18n/index.js';
import { kindLabel, VIEWER_LIMIT } from './results_logic.js';

function kindText(kind) {
  const { key, values } = kindLabel(String(kind));
  // A numbering text is the user's own.
  return translate(key, values.text === undefined ? values : { ...values, text: isolate(values.text) });
}

export async function openTableViewer() {
  let entries;
  try {
    entries = await api.tableEntries(0, VIEWER_LIMIT);
  } catch (error) {
    showError(error);
    return null;
  }
  const count = state.table.count;
  let note = plural('table.count', count);
  if (count > VIEWER_LIMIT) note += ` — ${translate('table.viewLimit', { n: formatNumber(VIEWER_LIMIT) })}`;
  const rows = entries.map((entry) =>
    el(
      'tr',
      {},
      el('td', { class: 'mono' }, entry.replacement),
      el('td', { class: 'mono' }, entry.original),
      el('td', { class: 'muted' }, kindText(entry.kind)),
    ),
  );
  const body = el(
    'div',
    { class: 'stack table-viewer' },
    el('p', { class: 'muted table-viewer-note' }, note),
    el(
      'div',
      { class: 'table-scroll table-viewer-scroll' },
      el(
        'table',
        { class: 'data-table' },
        el(
          'thead',
          {},
          el(
            'tr',
            {},
            el('th', {}, translate('table.colReplacement')),
            el('th', {}, translate('table.colOriginal')),
            el('th', {}, translate('table.colKind')),
          ),
        ),
        el('tbody', {}, rows),
      ),
    ),
  );
  return openModal({
    title: translate('table.title'),
    body,
    wide: true,
    actions: [{ label: translate('common.close'), kind: 'primary' }],
  });
}
