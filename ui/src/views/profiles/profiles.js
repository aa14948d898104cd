// Saved profiles: save, apply, export, import, delete.
import { buildElement } from '../../widgets/dom.js';
import { state } from '../../app/state.js';
import { update } from '../../app/render.js';
import { registerAction } from '../../app/actions.js';
import { ACTION } from '../../app/action_names.js';
import { goToStep } from '../../app/navigation.js';
import { api } from '../../host/page_bridge.js';
import { translate } from '../../i18n/index.js';
import { icon } from '../../widgets/icons.js';
import { showToast, showError, showReadError } from '../../widgets/toasts.js';
import { confirmDialog } from '../../widgets/dialogs.js';
import { isolate, isolated } from '../../text/bidi.js';
import { snapshotNow } from '../../undo/history.js';
import { trimWhite } from '../common/blank_text.js';
import { configFromProfile, profileExportName, profileSummary } from './profile_logic.js';

const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];

// Not page state but the listing's own count: it grows with every discard, so
// a listing that was in flight when the list changed is dropped and the next
// render asks again (PageState.profiles holds the list, null until loaded).
let generation = 0;

function discardProfileCache() {
  state.profiles = { list: null, loading: false };
  generation += 1;
}
registerAction(ACTION.discardProfileCache, discardProfileCache);

async function loadList() {
  state.profiles.loading = true;
  const mine = generation;
  let list = [];
  try {
    const reply = await api.profilesList();
    list = Array.isArray(reply) ? reply : [];
  } catch (error) {
    showError(error);
  }
  if (mine !== generation) return;
  update(() => {
    state.profiles = { list, loading: false };
  });
}

async function saveProfile() {
  const name = trimWhite(state.profileName);
  if (name === '') {
    showToast(translate('profiles.nameMissing'), 'warn');
    return;
  }
  try {
    await api.profileSave({ name, version: 1, config: state.config });
    showToast(translate('profiles.saved', { name: isolate(name) }), 'ok');
    update(() => {
      state.profileName = '';
      discardProfileCache();
    });
  } catch (error) {
    showError(error);
  }
}

function applyProfile(profile) {
  state.config = configFromProfile(profile.config);
  snapshotNow();
  state.preview = null;
  state.jsonFields = null;
  showToast(translate('profiles.applied', { name: isolate(profile.name) }), 'ok');
  // With documents loaded the settings are seen at once on the preview.
  if (state.docs.length > 0) goToStep(2);
  else update();
}

async function exportProfile(profile) {
  try {
    const path = await api.pickSave(translate('profiles.exportTitle'), profileExportName(profile.name), JSON_FILTERS);
    if (!path) return;
    await api.profileExport(path, profile);
    showToast(translate('profiles.exported'), 'ok');
  } catch (error) {
    showError(error);
  }
}

async function importProfile() {
  try {
    const paths = await api.pickFiles(translate('profiles.importTitle'), JSON_FILTERS, false);
    const path = Array.isArray(paths) ? paths[0] : null;
    if (!path) return;
    const profile = await api.profileImport(path);
    showToast(translate('profiles.imported', { name: isolate(profile?.name ?? '') }), 'ok');
    update(discardProfileCache);
  } catch (error) {
    showReadError(error, 'profiles.fileTooBig');
  }
}

async function deleteProfile(profile) {
  const sure = await confirmDialog(
    translate('profiles.deleteTitle'),
    translate('profiles.deleteHelp', { name: isolate(profile.name) }),
    translate('profiles.delete'),
    true,
  );
  if (!sure) return;
  try {
    await api.profileDelete(profile.name);
    update(discardProfileCache);
  } catch (error) {
    showError(error);
  }
}

function saveCard() {
  return buildElement(
    'section',
    { class: 'card' },
    buildElement('div', { class: 'card-head' }, buildElement('h2', {}, translate('profiles.saveTitle'))),
    buildElement(
      'div',
      { class: 'card-body stack' },
      buildElement(
        'div',
        { class: 'row' },
        buildElement('input', {
          type: 'text',
          id: 'profile-name',
          class: 'profile-name',
          placeholder: translate('profiles.namePlaceholder'),
          value: state.profileName,
          oninput: (event) => {
            state.profileName = event.target.value;
          },
          onkeydown: (event) => {
            if (event.key === 'Enter' && !event.isComposing) {
              event.preventDefault();
              saveProfile();
            }
          },
        }),
        buildElement('button', { class: 'btn primary', id: 'profile-save', onclick: saveProfile }, icon('save'), translate('profiles.save')),
      ),
      buildElement('p', { class: 'muted help' }, translate('profiles.saveNote')),
    ),
  );
}

function profileCard(profile) {
  const name = isolate(profile.name);
  return buildElement(
    'div',
    { class: 'card profile-card' },
    buildElement(
      'div',
      { class: 'row profile-row' },
      buildElement(
        'div',
        { class: 'profile-info' },
        buildElement('div', { class: 'profile-name-text' }, isolated(profile.name)),
        buildElement('div', { class: 'muted help profile-summary' }, profileSummary(profile)),
      ),
      buildElement(
        'div',
        { class: 'row profile-actions' },
        // Named after the profile: a screen reader lists every card's buttons.
        buildElement(
          'button',
          { class: 'btn small primary profile-apply', 'aria-label': translate('profiles.applyNamed', { name }), onclick: () => applyProfile(profile) },
          icon('check'),
          translate('profiles.apply'),
        ),
        buildElement(
          'button',
          { class: 'btn small profile-export', 'aria-label': translate('profiles.exportNamed', { name }), onclick: () => exportProfile(profile) },
          icon('save'),
          translate('profiles.export'),
        ),
        buildElement(
          'button',
          {
            class: 'icon-btn profile-delete',
            title: translate('profiles.delete'),
            'aria-label': translate('profiles.deleteNamed', { name }),
            onclick: () => deleteProfile(profile),
          },
          icon('trash'),
        ),
      ),
    ),
  );
}

function listBody() {
  if (state.profiles.list === null) return buildElement('div', { class: 'spinner', role: 'progressbar' });
  if (state.profiles.list.length === 0) return buildElement('p', { class: 'muted empty' }, translate('profiles.empty'));
  return buildElement('div', { class: 'stack profile-list' }, state.profiles.list.map(profileCard));
}

export function renderProfilesView() {
  if (state.profiles.list === null && !state.profiles.loading) loadList();
  return buildElement(
    'section',
    { class: 'view view-narrow', id: 'view-profiles' },
    buildElement(
      'div',
      { class: 'view-head' },
      buildElement('h1', {}, translate('profiles.title')),
      buildElement('p', { class: 'help' }, translate('profiles.help')),
      buildElement('button', { class: 'btn', id: 'profile-import', onclick: importProfile }, icon('folder'), translate('profiles.import')),
    ),
    saveCard(),
    buildElement(
      'section',
      { class: 'card' },
      buildElement('div', { class: 'card-head' }, buildElement('h2', {}, translate('profiles.listTitle'))),
      buildElement('div', { class: 'card-body' }, listBody()),
    ),
  );
}
