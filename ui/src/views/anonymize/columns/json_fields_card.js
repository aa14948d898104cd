// The JSON fields card of step 2: one row per field path, with its mode editor.
import { buildElement } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { update } from '../../../app/render.js';
import { translate, plural, formatNumber } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { snapshotNow } from '../../../undo/history.js';
import { modeEditor } from './mode_editor.js';
import { withJsonRule, jsonFieldName } from './columns_logic.js';
import { isolate } from '../../../text/bidi.js';

// `listing` is the json_fields reply: the fields, and whether the file holds
// more than were listed.
export function jsonFieldsCard({ fields, truncated }) {
  const rules = new Map(state.config.jsonRules.map((rule) => [rule.path, rule]));
  const rows = fields.map((fieldInfo, position) => {
    const rule = rules.get(fieldInfo.path);
    return buildElement(
      'tr',
      { class: rule ? 'sel' : null },
      buildElement('td', { class: 'mono json-path' }, fieldInfo.path),
      buildElement('td', { class: 'json-samples' }, (fieldInfo.samples ?? []).join(' · ')),
      buildElement('td', { class: 'json-count' }, formatNumber(fieldInfo.count)),
      buildElement(
        'td',
        {},
        modeEditor({
          mode: rule?.mode ?? null,
          name: jsonFieldName(fieldInfo.path),
          label: translate('modes.fieldMode', { name: isolate(fieldInfo.path) }),
          index: position,
          hint: { mac: !!fieldInfo.mac, ip: !!fieldInfo.ip },
          samples: fieldInfo.samples ?? [],
          idBase: `field-${position}`,
          onChange: (mode) => {
            update(() => {
              state.config.jsonRules = withJsonRule(state.config.jsonRules, fieldInfo.path, mode);
              snapshotNow();
            });
          },
        }),
      ),
    );
  });
  return buildElement(
    'section',
    { class: 'card json-card' },
    buildElement(
      'div',
      { class: 'card-head' },
      icon('profile'),
      buildElement('h3', {}, translate('json.title')),
      buildElement('span', { class: 'muted' }, plural('json.count', fields.length)),
    ),
    buildElement('p', { class: 'help' }, translate('json.help')),
    truncated
      ? buildElement('p', { class: 'alert warn json-truncated' }, icon('alert'), buildElement('span', {}, translate('json.truncated', { n: formatNumber(fields.length) })))
      : null,
    buildElement(
      'div',
      { class: 'table-scroll' },
      buildElement(
        'table',
        { class: 'data-table json-table' },
        buildElement(
          'thead',
          {},
          buildElement(
            'tr',
            {},
            ['json.field', 'json.samples', 'json.occurrences', 'json.mode'].map((key) => buildElement('th', {}, translate(key))),
          ),
        ),
        buildElement('tbody', {}, rows),
      ),
    ),
  );
}
