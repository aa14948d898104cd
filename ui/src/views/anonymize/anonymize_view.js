// The anonymize view: the stepper over the current step.
import { state } from '../../app/state.js';
import { buildElement } from '../../widgets/dom.js';
import { frame } from '../../app/keep.js';
import { renderStepper } from './stepper.js';
import { renderImportStep } from './import/import_step.js';
import { renderColumnsStep } from './columns/columns_step.js';
import { renderResultsStep } from './results/results_step.js';

const steps = { 1: renderImportStep, 2: renderColumnsStep, 3: renderResultsStep };

export function renderAnonymizeView() {
  return frame(
    buildElement(
      'div',
      { class: 'view view-wide', id: 'view-anonymize' },
      renderStepper(),
      (steps[state.step] ?? renderImportStep)(),
    ),
  );
}
