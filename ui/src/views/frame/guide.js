// The user guide (menu "guide", F1): six sections, a heading and a paragraph each.
import { buildElement } from '../../widgets/dom.js';
import { registerAction } from '../../app/actions.js';
import { ACTION } from '../../app/action_names.js';
import { translate } from '../../i18n/index.js';
import { openModal } from '../../widgets/dialogs.js';

export const GUIDE_SECTIONS = 6;

export function openGuide() {
  const sections = [];
  for (let k = 1; k <= GUIDE_SECTIONS; k++) {
    sections.push(
      buildElement(
        'section',
        { class: 'guide-section' },
        buildElement('h3', {}, translate(`guide.s${k}Title`)),
        buildElement('p', {}, translate(`guide.s${k}`)),
      ),
    );
  }
  return openModal({
    title: translate('guide.title'),
    wide: true,
    body: buildElement('div', { class: 'guide stack' }, sections),
    actions: [{ label: translate('common.close'), kind: 'primary' }],
  });
}

registerAction(ACTION.guide, openGuide);
