// Inline drawings of the page's icons: strokes on a 24 × 24 grid in the text colour.
// icon(name, size) with size undefined (18 px), 'lg' (26 px) or 'xl' (44 px, accent
// colour, set by the style sheet). An unknown name gives an empty drawing.
const SVG = 'http://www.w3.org/2000/svg';
const SIZES = { undefined: 18, lg: 26, xl: 44 };

// Each drawing: a list of [tag, attributes]; a bare string is a path.
const DRAWINGS = {
  upload: ['M12 15V4', 'M7.5 8.5 12 4l4.5 4.5', 'M4 15v3a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-3'],
  file: ['M6 3h8l5 5v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z', 'M14 3v5h5', 'M8.5 13h7', 'M8.5 17h5'],
  clipboard: [
    'M8 5H6.5A1.5 1.5 0 0 0 5 6.5v13A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5v-13A1.5 1.5 0 0 0 17.5 5H16',
    ['rect', { x: 8, y: 3, width: 8, height: 4, rx: 1 }],
    'M9 12h6',
    'M9 16h4',
  ],
  columns: [['rect', { x: 3, y: 4, width: 18, height: 16, rx: 2 }], 'M9 4v16', 'M15 4v16'],
  shield: ['M12 3 4.5 6v5.5c0 4.6 3.1 8.2 7.5 9.5 4.4-1.3 7.5-4.9 7.5-9.5V6z', 'M9 12l2 2 4-4'],
  save: ['M5 4h11.5L20 7.5V19a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1z', 'M8 4v4h7V4', 'M8 20v-6h8v6'],
  copy: [['rect', { x: 9, y: 9, width: 11, height: 11, rx: 2 }], 'M15 9V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v7a2 2 0 0 0 2 2h3'],
  lock: [['rect', { x: 5, y: 11, width: 14, height: 10, rx: 2 }], 'M8 11V8a4 4 0 0 1 8 0v3', 'M12 15v2'],
  undo: ['M9 14 4 9l5-5', 'M4 9h10.5a5.5 5.5 0 0 1 0 11H11'],
  table: [['rect', { x: 3, y: 4, width: 18, height: 16, rx: 2 }], 'M3 10h18', 'M3 15h18', 'M9 10v10'],
  trash: [
    'M4 7h16',
    'M9 7V4.5a.5.5 0 0 1 .5-.5h5a.5.5 0 0 1 .5.5V7',
    'M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12',
    'M10 11v6',
    'M14 11v6',
  ],
  plus: ['M12 5v14', 'M5 12h14'],
  x: ['M6 6l12 12', 'M18 6 6 18'],
  arrowRight: ['M5 12h14', 'M13 6l6 6-6 6'],
  arrowLeft: ['M19 12H5', 'M11 6l-6 6 6 6'],
  alert: ['M10.3 4.2 2.8 17.5a2 2 0 0 0 1.7 3h15a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z', 'M12 9.5v4', 'M12 17h.01'],
  info: [['circle', { cx: 12, cy: 12, r: 9 }], 'M12 11v5', 'M12 8h.01'],
  check: ['M5 12.5l4.5 4.5L19 7.5'],
  folder: ['M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z'],
  words: ['M3 18 7.5 6 12 18', 'M4.7 14h5.6', ['circle', { cx: 17.5, cy: 15.5, r: 2.5 }], 'M20 12.5V18'],
  profile: [
    ['rect', { x: 3, y: 5, width: 18, height: 14, rx: 2 }],
    ['circle', { cx: 9, cy: 10.5, r: 2 }],
    'M6 16c.6-1.3 1.7-2 3-2s2.4.7 3 2',
    'M14.5 10h3.5',
    'M14.5 13.5h2.5',
  ],
  network: [
    ['circle', { cx: 12, cy: 5, r: 2 }],
    ['circle', { cx: 5, cy: 19, r: 2 }],
    ['circle', { cx: 19, cy: 19, r: 2 }],
    'M11 6.8 6 17.2',
    'M13 6.8l5 10.4',
    'M7 19h10',
  ],
  ruler: ['M3 15.5 15.5 3 21 8.5 8.5 21z', 'M6.5 12l1.8 1.8', 'M9.5 9l2.6 2.6', 'M12.5 6l1.8 1.8'],
};

// Not page state: a render draws the same icons again and again, so each
// (name, size) is built once and cloned after that.
const built = new Map();

function draw(name, size) {
  const px = SIZES[size] ?? SIZES.undefined;
  const svg = document.createElementNS(SVG, 'svg');
  const attributes = {
    class: size === 'lg' || size === 'xl' ? `icon icon-${size} icon-${name}` : `icon icon-${name}`,
    width: px,
    height: px,
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': 1.8,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true',
    focusable: 'false',
  };
  for (const [key, value] of Object.entries(attributes)) svg.setAttribute(key, String(value));
  for (const part of Object.hasOwn(DRAWINGS, name) ? DRAWINGS[name] : []) {
    const [tag, shape] = typeof part === 'string' ? ['path', { d: part }] : part;
    const element = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(shape)) element.setAttribute(key, String(value));
    svg.appendChild(element);
  }
  return svg;
}

export const hasIcon = (name) => Object.hasOwn(DRAWINGS, name);

export function icon(name, size) {
  if (!Object.hasOwn(DRAWINGS, name)) return draw(name, size);
  const key = `${name}\u0000${size}`;
  let template = built.get(key);
  if (!template) {
    template = draw(name, size);
    built.set(key, template);
  }
  return template.cloneNode(true);
}

export const ICON_NAMES = Object.freeze(Object.keys(DRAWINGS));
