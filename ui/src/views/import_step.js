// Step 1: opening and pasting documents.
import { buildElement } from '../core/dom.js';

export function renderImportStep() {
  return buildElement('section', { class: 'view-stub' }, 'renderImportStep');
}
