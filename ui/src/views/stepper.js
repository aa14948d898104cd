// The stepper of the anonymize view: import, columns, export.
import { buildElement } from '../core/dom.js';

export function renderStepper() {
  return buildElement('section', { class: 'view-stub' }, 'renderStepper');
}
