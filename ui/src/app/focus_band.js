// The keyboard's focus stays in sight: between the top bar and the step
// footer that sticks to the bottom of the main area.
//
// The bars' real heights live in the root's custom properties --topbar-h and
// --foot-h (0px on a view without a footer), kept by a resize observer, so the
// style sheet can reckon with them: the main area's scroll padding keeps the
// browser's own scroll to a focused control clear of the footer. What is left
// covered all the same (by a web view that leaves the padding out of its focus
// scroll, or a footer that grew since) is scrolled into the band in the next
// frame, once the browser's own scroll is done.
//
// A focus that a render gives back (app/render.js) does not scroll: the main
// area keeps the offset the user left it at.

// Not page state: the observed bars and the last heights written.
let observer = null;
let watched = [];
const written = new Map();
let quiet = false;
// Whether the last move of the user was with the pointer: a click focuses
// what the user sees already, and a tall box clicked in its middle stays put.
let pointing = false;

// Room kept between a focused control and a bar, for the focus outline.
const MARGIN = 8;

function writeHeight(name, px) {
  const value = `${Math.ceil(px)}px`;
  if (written.get(name) === value) return;
  written.set(name, value);
  document.documentElement.style.setProperty(name, value);
}

function heightOf(entry) {
  const box = entry.borderBoxSize?.[0];
  return box ? box.blockSize : entry.target.getBoundingClientRect().height;
}

function bars(root) {
  return {
    top: root.querySelector('.topbar'),
    foot: root.querySelector('#main .step-foot'),
  };
}

// Called after each render: the bars are new elements each time.
export function trackBars(root) {
  if (typeof ResizeObserver === 'undefined') return;
  observer ??= new ResizeObserver((entries) => {
    for (const entry of entries) {
      if (!entry.target.isConnected) continue;
      writeHeight(entry.target.classList.contains('topbar') ? '--topbar-h' : '--foot-h', heightOf(entry));
    }
  });
  const { top, foot } = bars(root);
  const now = [top, foot].filter(Boolean);
  if (now.length === watched.length && now.every((e, i) => e === watched[i])) return;
  for (const element of watched) observer.unobserve(element);
  for (const element of now) observer.observe(element);
  watched = now;
  if (!foot) writeHeight('--foot-h', 0);
}

// The visible band of the main area for `element`: its top and bottom.
function bandFor(element, main) {
  const area = main.getBoundingClientRect();
  const { top, foot } = bars(document);
  let upper = area.top;
  let lower = area.bottom;
  if (top) upper = Math.max(upper, top.getBoundingClientRect().bottom);
  // The footer covers what scrolls under it, not its own buttons.
  if (foot && !foot.contains(element)) lower = Math.min(lower, foot.getBoundingClientRect().top);
  return { upper: upper + MARGIN, lower: lower - MARGIN };
}

// How far the main area must scroll for `element` to show in the band: a
// control taller than the band fills it, or else shows its top.
function shortfall(element, main) {
  const box = element.getBoundingClientRect();
  const { upper, lower } = bandFor(element, main);
  if (box.height > lower - upper) return box.top <= upper && box.bottom >= lower ? 0 : box.top - upper;
  if (box.top < upper) return box.top - upper;
  if (box.bottom > lower) return box.bottom - lower;
  return 0;
}

function reveal(element) {
  const main = document.getElementById('main');
  if (!main || !element.isConnected || !main.contains(element) || document.activeElement !== element) return;
  // A sticky panel moves less than the area scrolls: a few steps, each
  // measured again, and none once the area no longer moves.
  for (let step = 0; step < 4; step += 1) {
    const delta = shortfall(element, main);
    if (Math.abs(delta) < 1) return;
    const before = main.scrollTop;
    main.scrollTop = before + delta;
    if (main.scrollTop === before) return;
  }
}

// Focus given back by a render: `fn` runs without the scroll into the band.
export function withoutReveal(fn) {
  quiet = true;
  try {
    fn();
  } finally {
    quiet = false;
  }
}

export function keepFocusInBand() {
  document.addEventListener('pointerdown', () => {
    pointing = true;
  }, true);
  document.addEventListener('keydown', () => {
    pointing = false;
  }, true);
  document.addEventListener('focusin', (event) => {
    if (quiet || pointing) return;
    const element = event.target;
    if (!(element instanceof Element)) return;
    requestAnimationFrame(() => reveal(element));
  });
}
