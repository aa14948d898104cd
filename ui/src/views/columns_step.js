// Step 2: split settings, preview and the mode of each column or JSON field.
import { buildElement } from '../core/dom.js';

export function renderColumnsStep() {
  return buildElement('section', { class: 'view-stub' }, 'renderColumnsStep');
}
