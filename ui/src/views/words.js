// The list of words to replace.
import { buildElement } from '../core/dom.js';

export function renderWordsView() {
  return buildElement('section', { class: 'view-stub' }, 'renderWordsView');
}
