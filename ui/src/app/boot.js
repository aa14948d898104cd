// Boot of the page, once its script has loaded, in this order: language,
// theme, first render, the toasts' box (the live region), menu bar, start-up
// update check, table summary, the program's events, then the document-wide
// listeners.
import { setRenderer, update } from './render.js';
import { renderPage } from './shell.js';
import { state } from './state.js';
import { api } from '../host/page_bridge.js';
import { listen } from '../bridge.js';
import { writeStored } from './storage.js';
import { startLanguage, startTheme, applyLanguage, applyTheme, autoUpdateOn, syncMenu } from './preferences.js';
import { handleMenu } from './menu.js';
import { listenToQuitRequests } from './quit_question.js';
import { listenToDrops } from '../host/drops.js';
import { onKeyDown, onContextMenu } from './keyboard.js';
import { installCopyListener } from '../host/copy_listener.js';
import { checkForUpdate } from '../views/frame/update_dialog.js';
import { keepFocusInBand } from './focus_band.js';
import { toastBox } from '../widgets/toasts.js';

export function boot() {
  applyLanguage(startLanguage());
  const theme = startTheme();
  applyTheme(theme);
  writeStored('theme', theme);

  setRenderer(renderPage);
  update();
  toastBox();

  const autoUpdate = autoUpdateOn();
  syncMenu(autoUpdate);
  if (autoUpdate) checkForUpdate({ silent: true });

  try {
    api.tableInfo().then(
      (info) => {
        update(() => {
          if (info && typeof info === 'object') state.table = info;
        });
      },
      () => {},
    );
  } catch {
    // no bridge: the chip keeps its empty summary
  }

  listen('menu', handleMenu);
  listenToQuitRequests();
  listenToDrops();

  document.addEventListener('keydown', onKeyDown);
  installCopyListener();
  document.addEventListener('contextmenu', onContextMenu);
  keepFocusInBand();
}
