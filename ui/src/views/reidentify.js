// Restoring the real values in an assistant's answer.
import { buildElement } from '../core/dom.js';

export function renderReidentifyView() {
  return buildElement('section', { class: 'view-stub' }, 'renderReidentifyView');
}
