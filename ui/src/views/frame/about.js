// The About dialog (menu "about").
import { buildElement } from '../../widgets/dom.js';
import { registerAction } from '../../app/actions.js';
import { ACTION } from '../../app/action_names.js';
import { api } from '../../host/page_bridge.js';
import { translate } from '../../i18n/index.js';
import { icon } from '../../widgets/icons.js';
import { openModal } from '../../widgets/dialogs.js';
import { showToast, showError } from '../../widgets/toasts.js';
import { programInfo } from './app_info.js';

// A build without a legal-notice address answers notFound: that is no file
// error, the page says there is no such page.
async function openLegalPage() {
  try {
    await api.openLegalUrl();
  } catch (error) {
    if (error?.code === 'notFound') showToast(translate('about.noLegal'), 'info');
    else showError(error);
  }
}

export async function openAbout() {
  const info = await programInfo();
  // Every value from the core goes in as text, never as markup.
  const body = buildElement(
    'div',
    { class: 'about stack' },
    buildElement('div', { class: 'about-logo' }, icon('shield', 'xl')),
    buildElement('h2', { class: 'about-name' }, info.name),
    info.version ? buildElement('p', { class: 'muted about-version' }, translate('about.version', { v: info.version })) : null,
    buildElement('p', {}, translate('about.text')),
    buildElement(
      'p',
      { class: 'help about-privacy' },
      translate(info.crashReports === 'off' ? 'about.privacyCrashOff' : 'about.privacy'),
    ),
    info.crashReports === 'on'
      ? buildElement('p', { class: 'about-crash' }, icon('alert'), buildElement('span', {}, translate('about.crashReportsOn')))
      : null,
    // The page's own line, in the page's language (the core's is French).
    buildElement('p', { class: 'help about-copyright' }, translate('about.copyright')),
    buildElement(
      'div',
      {},
      buildElement(
        'button',
        { type: 'button', class: 'btn ghost small', id: 'about-legal', onclick: openLegalPage },
        icon('info'),
        buildElement('span', {}, translate('about.legal')),
      ),
    ),
  );
  return openModal({
    title: translate('about.title'),
    wide: true,
    body,
    actions: [{ label: translate('common.close'), kind: 'primary' }],
  });
}

registerAction(ACTION.about, openAbout);
