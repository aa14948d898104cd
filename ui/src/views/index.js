// The views of the page, by PageState.view (and step for the anonymize view).
// Importing the view modules here also registers their actions.
import { state } from '../core/state.js';
import { buildElement } from '../core/dom.js';
import { frame } from '../core/keep.js';
import { renderStepper } from './stepper.js';
import { renderImportStep } from './import_step.js';
import { renderColumnsStep } from './columns_step.js';
import { renderResultsStep } from './results_step.js';
import { renderReidentifyView } from './reidentify.js';
import { renderWordsView } from './words.js';
import { renderProfilesView } from './profiles.js';
// The frame's dialogs and the settings history register their actions too.
import './guide.js';
import './about.js';
import './update_dialog.js';
import '../ui/history.js';

const steps = { 1: renderImportStep, 2: renderColumnsStep, 3: renderResultsStep };

export function renderView() {
  switch (state.view) {
    case 'reidentify':
      return [renderReidentifyView()];
    case 'words':
      return [renderWordsView()];
    case 'profiles':
      return [renderProfilesView()];
    default:
      return [
        frame(
          buildElement(
            'div',
            { class: 'view view-wide', id: 'view-anonymize' },
            renderStepper(),
            (steps[state.step] ?? renderImportStep)(),
          ),
        ),
      ];
  }
}
