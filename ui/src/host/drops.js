// Files dragged over the window: the shell sends "drag-enter" (with the paths),
// "drag-over", "drag-leave" and "drag-drop" {paths}; the core has admitted the
// dropped paths for reading before the page hears of them.
import { listen } from '../bridge.js';
import { runAction } from '../app/actions.js';
import { ACTION } from '../app/action_names.js';

function mark(on) {
  document.getElementById('dropzone')?.classList.toggle('over', on);
  document.body.classList.toggle('dragging', on);
}

function droppedPaths(payload) {
  const paths = Array.isArray(payload) ? payload : payload?.paths;
  return Array.isArray(paths) ? paths.filter((p) => typeof p === 'string') : [];
}

export function listenToDrops() {
  listen('drag-enter', () => mark(true));
  listen('drag-over', () => mark(true));
  listen('drag-leave', () => mark(false));
  listen('drag-drop', (payload) => {
    mark(false);
    const paths = droppedPaths(payload);
    if (paths.length) runAction(ACTION.openPaths, paths);
  });
}
