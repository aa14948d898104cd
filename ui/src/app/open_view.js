// A view opened by the user (its tab or its menu item), with what its opening
// does. Apart from app/navigation.js, which the views import: the registry
// imports the views, and a view never reaches back to it.
import { setView } from './navigation.js';
import { viewById } from '../views/registry.js';

export function openView(id) {
  const view = viewById(id);
  view.onOpen?.();
  setView(view.id);
}
