// Boot of the page, once its script has loaded.
import { setRenderer, render } from './render.js';
import { renderPage } from './shell.js';
import { state } from './state.js';
import { api } from './page_bridge.js';

export function boot() {
  setRenderer(renderPage);
  render();
  api.tableInfo().then(
    (info) => {
      state.table = info;
      render();
    },
    () => {},
  );
}
