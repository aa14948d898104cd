// Where the keyboard's focus goes after a rebuild of the page (app/render.js).
// A render makes new elements, so the focused one is described before it in
// terms a new element can be matched by: its id, else the nearest ancestor
// with an id and what the control is (tag, type, name, value, label) with its
// rank among the like; its neighbours in the Tab order likewise, for when it
// is gone (a removed document's button: the next document's takes the focus).
// When nothing of it is left, or the user moved to another step or view, the
// focus lands on the new place's first heading or control: never on the body.

const FOCUSABLE = 'button, input, select, textarea, a[href], summary, [tabindex]';
// Neighbours looked for on each side, and the nodes walked at most to find
// them (a preview table of plain cells stands between some of them).
const NEIGHBOURS = 4;
const WALK_LIMIT = 4000;

function stop(element) {
  return (
    element.matches(FOCUSABLE) &&
    !element.disabled &&
    element.tabIndex >= 0 &&
    !element.closest('[hidden], .parked') &&
    element.getClientRects().length > 0
  );
}

function anchorOf(element, root) {
  for (let up = element.parentElement; up && up !== root; up = up.parentElement) if (up.id) return up;
  return root;
}

function labelOf(element) {
  const label = element.getAttribute('aria-label') ?? element.title ?? '';
  const own = element.tagName === 'INPUT' || element.tagName === 'SELECT' ? '' : element.textContent.trim().slice(0, 60);
  return `${label}|${own}`;
}

// What the control is, alike in the old tree and the new one; `loose` leaves
// its label out (a toggle whose text flips).
function kindOf(element, loose) {
  const base = [element.tagName, element.type ?? '', element.getAttribute('name') ?? ''];
  if (element.type === 'radio' || element.type === 'checkbox') base.push(element.value);
  if (!loose) base.push(labelOf(element));
  return base.join('|');
}

function rank(element, anchor, kind, loose) {
  let n = 0;
  for (const other of anchor.querySelectorAll(/^H[1-3]$/.test(element.tagName) ? 'h1, h2, h3' : FOCUSABLE)) {
    if (other === element) return n;
    if (kindOf(other, loose) === kind) n += 1;
  }
  return n;
}

function describe(element, root) {
  if (element.id) return { id: element.id };
  const anchor = anchorOf(element, root);
  const kind = kindOf(element, false);
  const loose = kindOf(element, true);
  return {
    anchor: anchor === root ? null : anchor.id,
    kind,
    rank: rank(element, anchor, kind, false),
    loose,
    looseRank: rank(element, anchor, loose, true),
    // A control matched without its label must sit in a box like its own.
    parent: element.parentElement?.className ?? '',
  };
}

function find(description, root) {
  if (description.id) {
    const element = document.getElementById(description.id);
    return element && root.contains(element) ? element : null;
  }
  const anchor = description.anchor === null ? root : document.getElementById(description.anchor);
  if (!anchor || !root.contains(anchor)) return null;
  // A heading holds the focus only once landed on: the new one has no tabindex yet.
  const heading = /^H[1-3]\|/.test(description.kind);
  const all = [...anchor.querySelectorAll(heading ? 'h1, h2, h3' : FOCUSABLE)];
  const nth = (loose, kind, wanted) => all.filter((e) => kindOf(e, loose) === kind)[wanted] ?? null;
  const strict = nth(false, description.kind, description.rank);
  if (strict) return strict;
  const loose = nth(true, description.loose, description.looseRank);
  return loose && (loose.parentElement?.className ?? '') === description.parent ? loose : null;
}

// The top bar and the stepper are no neighbours of a control in a step: a
// control gone from a step leaves the focus in the step.
const NAVIGATION = '.topbar, .stepper';

function neighbours(element, root, forward) {
  const inNavigation = !!element.closest(NAVIGATION);
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
  walker.currentNode = element;
  const found = [];
  for (let walked = 0; found.length < NEIGHBOURS && walked < WALK_LIMIT; walked += 1) {
    const next = forward ? walker.nextNode() : walker.previousNode();
    if (!next) break;
    if (forward ? element.contains(next) : next.contains(element)) continue;
    if (stop(next) && inNavigation === !!next.closest(NAVIGATION)) found.push(describe(next, root));
  }
  return found;
}

// The focus as a render is about to take it away; null when it is not in `root`.
export function recordFocus(root) {
  const active = document.activeElement;
  if (!active || active === document.body || !root.contains(active)) return null;
  return {
    element: active,
    self: describe(active, root),
    after: neighbours(active, root, true),
    before: neighbours(active, root, false),
    // A tab or a step of the stepper stays focused when it moves the page.
    onNavigation: !!active.closest(NAVIGATION),
    // A part marked so sends the focus to the place's start when it goes.
    landsWhenGone: !!active.closest('[data-focus-landing]'),
  };
}

// The first place to go in the view or step now shown: its first heading
// (a view's title, a step's first card), else its first control. A heading
// rather than a control: a key pressed twice on the way in must not press a
// button the user has not seen yet (step 3 may open on "Retirer ces lignes").
export function landingOf(root) {
  const main = root.querySelector('#main');
  const view = main?.querySelector(':scope > :not(.parked)');
  if (!view) return null;
  const title = [...view.querySelectorAll('h1, h2, h3')].find((h) => !h.closest(NAVIGATION) && h.getClientRects().length > 0);
  if (title) {
    title.tabIndex = -1;
    return title;
  }
  const walker = document.createTreeWalker(view, NodeFilter.SHOW_ELEMENT);
  for (let node = walker.nextNode(), walked = 0; node && walked < WALK_LIMIT; node = walker.nextNode(), walked += 1) {
    if (stop(node) && !node.closest(NAVIGATION)) return node;
  }
  return null;
}

// The element that takes the focus back: the same control, else its next
// neighbour, else the one before it; `self` tells whether it is the same.
export function refocusTarget(saved, root) {
  if (saved.element.isConnected && root.contains(saved.element)) return { element: saved.element, self: true };
  const same = find(saved.self, root);
  if (same && stop(same)) return { element: same, self: true };
  // A heading the focus landed on is found again by its words, and can take the focus again.
  if (same && /^H[1-3]$/.test(same.tagName) && same.getClientRects().length > 0) {
    same.tabIndex = -1;
    return { element: same, self: true };
  }
  if (saved.landsWhenGone) return null;
  // A control like the one gone comes first (the next document's remove
  // button after a removal, the one before when the last went), then the
  // nearest of any kind.
  const around = [...saved.after, ...saved.before];
  const like = around.filter((d) => d.loose !== undefined && d.loose === saved.self.loose);
  for (const description of [...like, ...around]) {
    const element = find(description, root);
    if (element && stop(element)) return { element, self: false };
  }
  return null;
}
