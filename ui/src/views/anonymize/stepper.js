// The stepper of the anonymize view: import, columns, export.
import { buildElement } from '../../widgets/dom.js';
import { state } from '../../app/state.js';
import { goToStep } from '../../app/navigation.js';
import { translate } from '../../i18n/index.js';
import { icon } from '../../widgets/icons.js';

const STEPS = [
  [1, 'steps.import'],
  [2, 'steps.columns'],
  [3, 'steps.export'],
];

function stepEnabled(n) {
  if (n === 1) return true;
  if (n === 2) return state.docs.length > 0;
  return state.results.length > 0 || state.running;
}

export function renderStepper() {
  const items = STEPS.map(([n, key]) => {
    const current = n === state.step;
    const done = n < state.step;
    return buildElement(
      'li',
      {},
      buildElement(
        'button',
        {
          type: 'button',
          class: ['step', current ? 'on current' : '', done ? 'done' : ''].filter(Boolean).join(' '),
          id: `step-${n}`,
          disabled: !stepEnabled(n),
          'aria-current': current ? 'step' : null,
          onclick: () => goToStep(n),
        },
        buildElement('span', { class: 'badge step-badge' }, done ? icon('check') : String(n)),
        buildElement('span', { class: 'step-label' }, translate(key)),
      ),
    );
  });
  return buildElement('ol', { class: 'stepper' }, items);
}
