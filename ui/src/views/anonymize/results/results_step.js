// Step 3: the run, its results, saving and copying, and the mapping-table card.
import { buildElement as el } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { frame } from '../../../app/keep.js';
import { goToStep } from '../../../app/navigation.js';
import { icon } from '../../../widgets/icons.js';
import { translate, formatNumber } from '../../../i18n/index.js';
import { forgetPreviews, renderResultCard } from './result_card.js';
import { renderTableCard } from './table_card.js';
import { saveAllResults } from './result_export.js';
import { cancelRun, progressLabel, progressValue } from './run.js';
import { firstPending, progressPercent } from './results_logic.js';
import './ask_password.js';
import './table_actions.js';

function progressCard() {
  return el(
    'section',
    // When the run ends and the card goes, the focus goes to the step's start
    // (the first result's name), not to a neighbour: that may be a decision.
    { class: 'card progress-card', 'data-focus-landing': '' },
    el(
      'div',
      { class: 'card-body row' },
      el('span', { class: 'spinner' }),
      el(
        'div',
        { class: 'stack progress-text' },
        el('span', { id: 'progress-label' }, progressLabel()),
        el(
          'div',
          { class: 'progress', id: 'progress', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100', ...progressValue() },
          el('div', { class: 'progress-bar', id: 'progress-bar', style: { width: `${progressPercent(state.progress)}%` } }),
        ),
      ),
      el(
        'button',
        { type: 'button', class: 'btn ghost', onclick: () => cancelRun() },
        icon('x'),
        el('span', {}, translate('common.cancel')),
      ),
    ),
  );
}

function saveAllBar() {
  const blocked = firstPending(state.results);
  return el(
    'div',
    { class: 'row save-all' },
    el(
      'button',
      {
        type: 'button',
        class: 'btn',
        disabled: !!blocked,
        title: blocked ? translate(`errors.${blocked.pending}`) : null,
        onclick: () => saveAllResults(),
      },
      icon('folder'),
      el('span', {}, translate('export.saveAll', { n: formatNumber(state.results.length) })),
    ),
  );
}

export function renderResultsStep() {
  const running = state.running;
  forgetPreviews(state.results.map((r) => r.resultId));
  // A frame, so that the cards' previews stay in the page across renders.
  return frame(el(
    'section',
    { class: 'results-step stack' },
    running ? progressCard() : null,
    !running && state.results.length > 1 ? saveAllBar() : null,
    state.results.map((result) => renderResultCard(result)),
    running ? null : renderTableCard(),
    el(
      'div',
      { class: 'step-foot row' },
      el(
        'button',
        { type: 'button', class: 'btn ghost', disabled: running, onclick: () => goToStep(2) },
        icon('arrowLeft'),
        el('span', {}, translate('export.backToColumns')),
      ),
      el(
        'button',
        { type: 'button', class: 'btn ghost', disabled: running, onclick: () => goToStep(1) },
        icon('upload'),
        el('span', {}, translate('export.otherFiles')),
      ),
    ),
  ));
}
