// Every text of the page is readable: on every view and step filled with
// content, in the dialogs and the toasts, in the light and the dark theme,
// each text meets WCAG's AA contrast against what is behind it, 4.5:1, or
// 3:1 for large text (24 px, or 18.66 px bold).
//
// What WCAG exempts is skipped: text that is not shown (hidden, invisible,
// fully transparent or in an element of no size) and the text of disabled
// controls (a disabled control, or one inside a disabled fieldset). Text
// drawn by the style sheet (placeholders, generated content) is not walked.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { SCENES, openScene } from '../support/view_scenes.mjs';

after(closeBrowser);

// Runs in the page: every shown text inside the elements of `within` under
// its contrast floor, as "element "text": colour on background = ratio
// (floor)" lines.
function lowContrast(within) {
  const canvas = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  // Any CSS colour as [r, g, b, a] (0–255, alpha 0–1). Computed colours come
  // as rgb(), or as color(srgb …) from a colour mix; anything else is drawn
  // and read back.
  const parse = (css) => {
    const numbers = (text) => text.match(/-?[\d.]+(?:e-?\d+)?/g).map(Number);
    if (/^rgba?\(/.test(css)) {
      const [r, g, b, a = 1] = numbers(css);
      return [r, g, b, a];
    }
    if (css.startsWith('color(srgb ')) {
      const [r, g, b, a = 1] = numbers(css.slice(11));
      return [r * 255, g * 255, b * 255, a];
    }
    if (css === 'transparent') return [0, 0, 0, 0];
    canvas.clearRect(0, 0, 1, 1);
    canvas.fillStyle = css;
    canvas.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = canvas.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a), 1];
  const luminance = ([r, g, b]) => {
    const lin = (c) => {
      const s = c / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const ratio = (x, y) => {
    const [l1, l2] = [luminance(x), luminance(y)].sort((a, b) => b - a);
    return (l1 + 0.05) / (l2 + 0.05);
  };
  const hex = ([r, g, b]) => `#${[r, g, b].map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`;
  const name = (e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''}${[...e.classList].map((c) => `.${c}`).join('')}`;

  // The colours that can show behind `element`: its own background and its
  // ancestors', composited from the root up. A gradient is taken at each of
  // its colour stops, and the worst one counts; a picture cannot be read, and
  // text over one fails (null).
  const backgrounds = (element) => {
    const layers = [];
    for (let node = element; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.backgroundImage.includes('url(')) return null;
      const stops = [...style.backgroundImage.matchAll(/(?:rgba?|color|oklab|oklch|lab|lch|hsla?)\([^()]*\)|transparent/g)].map((m) => parse(m[0]));
      layers.push({ colour: parse(style.backgroundColor), stops });
      if (parse(style.backgroundColor)[3] === 1 && stops.length === 0) break;
    }
    let under = [[255, 255, 255, 1]];
    for (const { colour, stops } of layers.reverse()) {
      under = under.map((u) => over(colour, u));
      if (stops.length) under = under.flatMap((u) => stops.map((s) => over(s, u)));
    }
    return under;
  };
  // An element's opacity and its ancestors' fade its text into what is behind.
  const opacity = (element) => {
    let value = 1;
    for (let node = element; node; node = node.parentElement) value *= Number(getComputedStyle(node).opacity);
    return value;
  };
  const disabled = (element) => !!element.closest(':disabled, [aria-disabled="true"]');

  // The elements with text of their own: a direct text node, a field's value,
  // a drop-down's choice (drawn with the list's colours).
  const texts = [];
  for (const element of [...document.querySelectorAll(within)].flatMap((root) => [root, ...root.querySelectorAll('*')])) {
    if (['SCRIPT', 'STYLE', 'OPTION', 'OPTGROUP'].includes(element.tagName)) continue;
    let text = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join('').trim();
    if (element.tagName === 'SELECT') text = element.selectedOptions[0]?.textContent.trim() ?? '';
    if (element.tagName === 'INPUT' && !['checkbox', 'radio', 'hidden'].includes(element.type)) text = element.value.trim();
    if (element.tagName === 'TEXTAREA') text = element.value.trim();
    if (text) texts.push([element, text]);
  }

  const out = [];
  for (const [element, text] of texts) {
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    if (!element.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    if (disabled(element)) continue;
    const style = getComputedStyle(element);
    const colour = parse(style.color);
    const alpha = colour[3] * opacity(element);
    if (alpha === 0) continue;
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const floor = large ? 3 : 4.5;
    const behind = backgrounds(element);
    if (behind === null) {
      out.push(`${name(element)} "${text.slice(0, 40)}": over a picture`);
      continue;
    }
    for (const back of behind) {
      const fore = over([colour[0], colour[1], colour[2], alpha], back);
      const got = ratio(fore, back);
      if (got < floor) {
        out.push(`${name(element)} "${text.slice(0, 40)}": ${hex(fore)} on ${hex(back)} = ${got.toFixed(2)}:1 (needs ${floor}:1)`);
        break;
      }
    }
  }
  return out;
}

// The page's own toasts, one of each kind, over the view.
function showToasts() {
  for (const kind of ['ok', 'info', 'warn', 'error']) window.__page.showToast(`Toast ${kind}`, kind, 60_000);
}

// Starts an action of the page without waiting for it: a dialog's settles when it closes.
const start = (page, name, ...args) =>
  page.evaluate(([n, a]) => {
    window.__page.runAction(n, ...a);
  }, [name, args]);

// The same line met in many cells once, with its count.
const counted = (lines) => [...new Set(lines)].map((line) => {
  const n = lines.filter((l) => l === line).length;
  return n > 1 ? `${line} ×${n}` : line;
});

// Scenes besides the views: what the page opens over them.
// [what, the view under it, how it opens, what shows once it is open]
const OVERLAYS = [
  ['toasts', 'import', (page) => page.evaluate(showToasts), '.toast.error'],
  ['the guide', 'import', (page) => start(page, 'guide'), '.modal'],
  ['the about box', 'import', (page) => start(page, 'about'), '.about-crash'],
  ['the table viewer', 'results', (page) => start(page, 'view_table'), '.modal td'],
  [
    'a password prompt and its complaint',
    'results',
    async (page) => {
      await start(page, 'askPassword', { title: 'Mot de passe', text: 'Choisissez un mot de passe.', confirm: true });
      await page.click('.modal .btn.primary');
    },
    '.password-error:not(:empty)',
  ],
  ['a confirmation', 'profiles', (page) => page.click('.profile-delete'), '.modal'],
];

const dialogHandlers = {
  app_info: () => ({ name: 'Velisk', version: '1.3.0', crashReports: 'on' }),
  table_entries: () => [
    { kind: 'num:PRENOM_', replacement: 'PRENOM_1', original: 'Camille' },
    { kind: 'mac', replacement: '02:00:5E:10:00:01', original: '3C:22:FB:A1:09:7E' },
  ],
};

for (const colorScheme of ['light', 'dark']) {
  test(`${colorScheme} theme: every text of every view meets its contrast floor`, async () => {
    const low = [];
    for (const [scene] of SCENES) {
      const rig = await openScene(scene, { colorScheme, width: 1280 });
      try {
        low.push(...(await rig.page.evaluate(lowContrast, 'body')).map((line) => `${scene}: ${line}`));
        assert.deepEqual(rig.errors, []);
      } finally {
        await rig.close();
      }
    }
    assert.deepEqual(counted(low), []);
  });

  test(`${colorScheme} theme: every text of the dialogs and toasts meets its contrast floor`, async () => {
    const low = [];
    for (const [what, scene, open, shown] of OVERLAYS) {
      const rig = await openScene(scene, { colorScheme, width: 1280, more: dialogHandlers });
      try {
        await open(rig.page);
        await rig.page.waitForSelector(shown);
        // Read once the dialog has risen and faded in.
        await rig.page.evaluate(() => Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity).map((a) => a.finished.catch(() => {}))));
        low.push(...(await rig.page.evaluate(lowContrast, '.overlay, #toasts')).map((line) => `${what}: ${line}`));
        assert.deepEqual(rig.errors, []);
      } finally {
        await rig.close();
      }
    }
    assert.deepEqual(counted(low), []);
  });
}
