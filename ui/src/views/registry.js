// The page's views, in tab order: each one's tab icon, its native menu item and
// what draws it. The tab strip, the menu and the main area all read this list;
// a new view is a row here and its texts (nav.<id>) in the i18n tables.
import { runAction } from '../app/actions.js';
import { ACTION } from '../app/action_names.js';
import { renderAnonymizeView } from './anonymize/anonymize_view.js';
import { renderReidentifyView } from './reidentify/reidentify.js';
import { renderWordsView } from './words/words.js';
import { renderProfilesView } from './profiles/profiles.js';

export const VIEWS = Object.freeze([
  { id: 'anonymize', icon: 'shield', menuId: 'view_anonymize', render: renderAnonymizeView },
  // The restore view holds answers of megabytes: it stays drawn (views/index.js).
  { id: 'reidentify', icon: 'undo', menuId: 'view_reidentify', render: renderReidentifyView, keptHidden: true },
  { id: 'words', icon: 'words', menuId: 'view_words', render: renderWordsView },
  {
    id: 'profiles',
    icon: 'profile',
    menuId: 'view_profiles',
    render: renderProfilesView,
    // The profiles view reads the store afresh each time it is opened.
    onOpen: () => runAction(ACTION.discardProfileCache),
  },
].map((view) => Object.freeze(view)));

// An unknown view shows as the first one.
export function viewById(id) {
  return VIEWS.find((view) => view.id === id) ?? VIEWS[0];
}
