// The page's render function: registered once at boot (the shell's), called by
// every change of state that must show. #app is rebuilt each time (but for the
// parts kept in place, app/keep.js), so what the user would lose in a rebuild
// (scroll offsets, the focus, the caret in a field) is recorded first and given
// back to the new elements. Offsets belong to the step or view they were taken
// in: another one opens at its top.
import { state } from './state.js';
import { withoutReveal } from './focus_band.js';
import { recordFocus, refocusTarget, landingOf } from './focus_keep.js';

// Not page state but the render's own: what draws, and the place last drawn.
let renderer = () => {};
let shownPlace = null;

const place = () => (state.view === 'anonymize' ? `anonymize/${state.step}` : state.view);

const SCROLLERS = '.table-scroll, .ruler-scroll';

export function setRenderer(fn) {
  renderer = fn;
}

// The caret and selection of a text field; null for fields without one
// (number inputs throw on selectionStart, check boxes give null).
function selectionOf(element) {
  try {
    if (typeof element.selectionStart !== 'number') return null;
    return [element.selectionStart, element.selectionEnd, element.selectionDirection];
  } catch {
    return null;
  }
}

function record(root) {
  const scrollers = [...root.querySelectorAll(SCROLLERS)].map((e) => [e.scrollLeft, e.scrollTop]);
  const main = root.querySelector('#main');
  // Only the rebuilt part loses its focus: a dialog over the page keeps its own.
  const focus = recordFocus(root);
  if (focus) {
    const active = focus.element;
    Object.assign(focus, { selection: selectionOf(active), scrollTop: active.scrollTop, scrollLeft: active.scrollLeft });
  }
  return { scrollers, mainTop: main ? main.scrollTop : 0, focus, place: shownPlace };
}

// Another step or view shown: the focus goes to its start, unless it is on the
// tab or step that moved there (or in a dialog). The page's first drawing
// leaves the focus where the window put it.
function land(root, saved) {
  if (saved.place === null || saved.focus?.onNavigation) return false;
  if (!saved.focus && document.activeElement !== document.body) return false;
  const landing = landingOf(root);
  if (!landing) return false;
  landing.focus({ preventScroll: true });
  return true;
}

function refocus(root, saved) {
  const target = refocusTarget(saved.focus, root);
  if (!target) {
    landingOf(root)?.focus({ preventScroll: true });
    return;
  }
  const element = target.element;
  if (document.activeElement !== element) withoutReveal(() => element.focus({ preventScroll: true }));
  if (!target.self || element === saved.focus.element) return;
  if (saved.focus.selection && selectionOf(element)) {
    const [start, end, direction] = saved.focus.selection;
    try {
      element.setSelectionRange(start, end, direction ?? 'none');
    } catch {
      // a field whose type changed in between keeps the caret it has
    }
  }
  element.scrollTop = saved.focus.scrollTop;
  element.scrollLeft = saved.focus.scrollLeft;
}

function restore(root, saved) {
  shownPlace = place();
  const moved = saved.place !== shownPlace;
  if (moved) {
    saved.scrollers = [];
    saved.mainTop = 0;
  }
  const scrollers = root.querySelectorAll(SCROLLERS);
  saved.scrollers.forEach(([left, top], i) => {
    const element = scrollers[i];
    if (!element) return;
    element.scrollLeft = left;
    element.scrollTop = top;
  });
  const main = root.querySelector('#main');
  if (main) main.scrollTop = saved.mainTop;
  if (moved && land(root, saved)) return;
  if (saved.focus) refocus(root, saved);
}

// A rebuild between the press and the release of a mouse button would take the
// pressed element away, and the click would be lost (a limit placed on the
// ruler while a preview reply arrives, say): the rebuild waits for the release,
// and for the click that comes with it.
// Not page state: the mouse button's, as the document last reported it.
let pressed = false;
let deferred = false;
let watching = false;

function watchPresses() {
  watching = true;
  document.addEventListener('pointerdown', () => {
    pressed = true;
  }, true);
  const release = () => {
    if (!pressed) return;
    pressed = false;
    if (!deferred) return;
    deferred = false;
    setTimeout(render, 0);
  };
  document.addEventListener('pointerup', release, true);
  document.addEventListener('pointercancel', release, true);
  window.addEventListener('blur', release);
}

// What a render found missing and asks for once it is done: a render only
// reads the state, it never starts a command.
const afterRender = new Map();

export function whenRendered(key, fn) {
  if (!afterRender.has(key)) afterRender.set(key, fn);
}

function runAfterRender() {
  const due = [...afterRender.values()];
  afterRender.clear();
  for (const fn of due) fn();
}

export function render() {
  const root = typeof document === 'undefined' ? null : document.getElementById('app');
  if (!root) {
    renderer();
    runAfterRender();
    return;
  }
  if (!watching) watchPresses();
  if (pressed) {
    deferred = true;
    return;
  }
  const saved = record(root);
  renderer();
  restore(root, saved);
  runAfterRender();
}

// The one way a change of state shows: the change, then one render. Views never
// render by hand, so no change is left unshown and none is shown twice.
export function update(change) {
  if (change) change();
  render();
}
