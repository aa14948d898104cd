// Step 2: split settings, preview and the mode of each column or JSON field.
import { buildElement } from '../../../widgets/dom.js';
import { frame } from '../../../app/keep.js';
import { render } from '../../../app/render.js';
import { state } from '../../../app/state.js';
import { goToStep } from '../../../app/navigation.js';
import { runAction } from '../../../app/actions.js';
import { ACTION } from '../../../app/action_names.js';
import { translate, plural } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { isolated } from '../../../text/bidi.js';
import { activeDoc, selectDocument } from '../import/documents.js';
import { loadPreview } from './preview_loader.js';
import { columnsSidePanel } from './columns_side.js';
import { previewCard } from './preview_table.js';
import { jsonFieldsCard } from './json_fields_card.js';
import { columnRuler } from './ruler.js';

// Below this width the two panels stack (the style sheet's breakpoint), the
// preview first: its column drop-downs are what the step is for, and the
// split settings come after, in the Tab order as on the screen.
const STACKED = '(max-width: 1100px)';
// Not page state: whether the width's changes are listened to.
let watchingWidth = false;

function stacked() {
  if (typeof matchMedia !== 'function') return false;
  const query = matchMedia(STACKED);
  if (!watchingWidth) {
    watchingWidth = true;
    query.addEventListener('change', () => render());
  }
  return query.matches;
}

function docChips() {
  return buildElement(
    'div',
    { class: 'row doc-chips' },
    state.docs.map((doc) =>
      buildElement(
        'button',
        { type: 'button', class: doc.id === state.activeId ? 'chip doc-chip on' : 'chip doc-chip', onclick: () => selectDocument(doc.id) },
        icon(doc.kind === 'json' ? 'profile' : 'file'),
        buildElement('span', {}, isolated(doc.name)),
      ),
    ),
  );
}

function mainPanel(isJson) {
  const content = [];
  if (state.previewLoading && !state.preview && !state.jsonFields) {
    content.push(
      buildElement('section', { class: 'card loading-card' }, buildElement('div', { class: 'row' }, buildElement('span', { class: 'spinner' }), translate('common.loading'))),
    );
  } else if (isJson && state.jsonFields) {
    content.push(jsonFieldsCard(state.jsonFields));
  } else if (state.preview) {
    if (state.config.split.separator.kind === 'fixed') content.push(columnRuler(state.preview.rawLines));
    content.push(previewCard(state.preview));
  } else {
    content.push(
      buildElement(
        'section',
        { class: 'card empty reload-card' },
        buildElement('button', { type: 'button', class: 'btn', id: 'reload-preview', onclick: () => loadPreview() }, translate('columns.reload')),
      ),
    );
  }
  return frame(buildElement('div', { class: 'main-panel stack' }, content));
}

function footer(isJson) {
  const n = isJson ? state.config.jsonRules.length : state.config.columns.length;
  const many = state.docs.length > 1;
  return buildElement(
    'footer',
    { class: 'step-foot' },
    buildElement('button', { type: 'button', class: 'btn ghost', onclick: () => goToStep(1) }, icon('arrowLeft'), translate('common.back')),
    buildElement('span', { class: 'muted selected-count' }, plural('columns.selected', n)),
    buildElement('span', { class: 'spacer' }),
    many
      ? buildElement(
          'button',
          { type: 'button', class: 'btn', id: 'run-all', disabled: state.running, onclick: () => runAction(ACTION.runDocuments, state.docs.map((doc) => doc.id)) },
          translate('columns.runAll', { n: state.docs.length }),
        )
      : null,
    buildElement(
      'button',
      { type: 'button', class: 'btn primary', id: 'run', disabled: state.running, onclick: () => runAction(ACTION.runDocuments, [state.activeId]) },
      icon('shield'),
      translate('columns.run'),
    ),
  );
}

export function renderColumnsStep() {
  const isJson = activeDoc()?.kind === 'json';
  // The frames let the preview table stay in the page across renders.
  return frame(
    buildElement(
      'section',
      { class: 'step-body columns-step stack' },
      state.docs.length > 1 ? docChips() : null,
      frame(
        buildElement(
          'div',
          { class: 'layout-2 columns-layout' },
          stacked() ? [mainPanel(isJson), columnsSidePanel(isJson)] : [columnsSidePanel(isJson), mainPanel(isJson)],
        ),
      ),
      footer(isJson),
    ),
  );
}
