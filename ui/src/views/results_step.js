// Step 3: the run, its results, saving and copying, and the mapping-table card.
import { buildElement } from '../core/dom.js';

export function renderResultsStep() {
  return buildElement('section', { class: 'view-stub' }, 'renderResultsStep');
}
