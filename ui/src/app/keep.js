// Parts of the page that a render keeps instead of rebuilding: a large table,
// a text box holding megabytes. Rebuilding them costs their size; taking them
// out of the page and putting them back costs nearly as much (the browser
// styles and lays out the whole part again), so they stay where they are.
//
// A view hands the element it kept to `kept()`, which gives a stand-in for the
// new tree; `mount()` then puts the new tree in place. The plain boxes around
// a kept element (marked by `frame()`: no listeners, nothing of their own but
// attributes and children) are taken over from the old tree when the new one
// has a frame of the same tag at the same depth, so the kept element is never
// detached; any other kept element is moved into its stand-in's place.
// Not page state but DOM nodes kept across renders.
const frames = new WeakSet();
let standIns = new Map(); // stand-in comment → kept element

export function frame(element) {
  frames.add(element);
  return element;
}

export function kept(element) {
  const standIn = document.createComment('kept');
  standIns.set(standIn, element);
  return standIn;
}

// The node's ancestors below `root`, outermost first; null when it is not
// inside `root`.
function ancestors(node, root) {
  const chain = [];
  let up = node.parentNode;
  for (; up && up !== root; up = up.parentNode) chain.unshift(up);
  return up === root ? chain : null;
}

// New frame → the old frame it takes over, along each kept element's path.
function pairFrames(root, top, pending) {
  const pairs = new Map();
  const taken = new Set();
  for (const [standIn, element] of pending) {
    const before = element.isConnected ? ancestors(element, root) : null;
    const after = ancestors(standIn, top);
    if (!before || !after || before.length !== after.length) continue;
    const fits = before.every((old, i) => {
      const young = after[i];
      if (!frames.has(old) || !frames.has(young) || old.tagName !== young.tagName) return false;
      // Two paths that share a frame must share it on both sides.
      return pairs.has(young) ? pairs.get(young) === old : !taken.has(old);
    });
    if (!fits) continue;
    before.forEach((old, i) => {
      pairs.set(after[i], old);
      taken.add(old);
    });
  }
  return pairs;
}

function takeAttributes(from, to) {
  for (const name of to.getAttributeNames()) if (!from.hasAttribute(name)) to.removeAttribute(name);
  for (const name of from.getAttributeNames()) to.setAttribute(name, from.getAttribute(name));
}

// Makes `parent`'s children those of `children`, the frames taken over and
// the kept elements of those frames left where they are.
function place(parent, children, pending, pairs) {
  const targets = children.map((child) => {
    if (pending.has(child) && pairs.has(child.parentNode)) {
      const element = pending.get(child);
      pending.delete(child);
      return element;
    }
    const old = pairs.get(child);
    if (!old) return child;
    takeAttributes(child, old);
    place(old, [...child.childNodes], pending, pairs);
    return old;
  });
  // The new children go in before the old ones leave: a kept element never
  // becomes a first or last child for a moment, which would have the browser
  // restyle all of it (a text box of megabytes) for rules on those places.
  const wanted = new Set(targets);
  let cursor = parent.firstChild;
  for (const target of targets) {
    while (cursor && !wanted.has(cursor)) cursor = cursor.nextSibling;
    if (target === cursor) cursor = cursor.nextSibling;
    else parent.insertBefore(target, cursor);
  }
  for (const child of [...parent.childNodes]) if (!wanted.has(child)) child.remove();
}

// Puts `children` into `root` in place of what it holds.
export function mount(root, children) {
  const pending = standIns;
  standIns = new Map();
  const top = document.createDocumentFragment();
  top.append(...children);
  const pairs = pairFrames(root, top, pending);
  place(root, [...top.childNodes], pending, pairs);
  // The kept elements whose surroundings changed move into their stand-ins.
  for (const [standIn, element] of pending) if (standIn.isConnected) standIn.replaceWith(element);
}
