// Saved profiles: save, apply, export, import, delete.
import { buildElement } from '../core/dom.js';

export function renderProfilesView() {
  return buildElement('section', { class: 'view-stub' }, 'renderProfilesView');
}
