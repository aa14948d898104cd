// The look in Chromium: the theme matrix, reduced motion, icon sizes and the
// sizes of data-table cells, read through computed styles of the look sheet.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, bootHandlers, closeBrowser } from '../rig.mjs';
import { demoScript } from '../look_shots.mjs';

after(closeBrowser);

const LIGHT = { bg: 'rgb(244, 245, 242)', fg: 'rgb(28, 31, 29)', acc: 'rgb(47, 111, 94)' };
const DARK = { bg: 'rgb(19, 21, 20)', fg: 'rgb(232, 235, 232)', acc: 'rgb(95, 179, 155)' };

async function sheet(options = {}) {
  const rig = await openPage({ handlers: bootHandlers(), ...options });
  // Evaluated by the driver: the page's policy lets no inline script in.
  await rig.page.evaluate(await demoScript());
  await rig.page.evaluate(() => window.__lookDemo('fr'));
  return rig;
}

function colours(page, theme) {
  return page.evaluate(async (theme) => {
    const root = document.documentElement;
    if (theme === null) root.removeAttribute('data-theme');
    else root.setAttribute('data-theme', theme);
    // Buttons ease into the new colours: read them once they are there.
    await Promise.all(document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.finished.catch(() => {})));
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    return {
      bg: style('body').backgroundColor,
      fg: style('body').color,
      acc: style('.btn.primary').backgroundColor,
      scheme: style(':root').colorScheme,
    };
  }, theme);
}

test('the theme follows the system unless data-theme says light or dark', async () => {
  const cases = [
    // [system scheme, data-theme, expected]
    ['dark', null, DARK],
    ['light', null, LIGHT],
    ['dark', 'light', LIGHT],
    ['light', 'dark', DARK],
    ['dark', 'dark', DARK],
    ['light', 'light', LIGHT],
  ];
  for (const scheme of ['light', 'dark']) {
    const rig = await sheet({ colorScheme: scheme });
    try {
      for (const [system, theme, expected] of cases.filter((c) => c[0] === scheme)) {
        const got = await colours(rig.page, theme);
        assert.deepEqual({ bg: got.bg, fg: got.fg, acc: got.acc }, expected, `${system} system, data-theme ${theme}`);
      }
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  }
});

test('motion runs normally and stops when the system asks for reduced motion', async () => {
  const rig = await sheet();
  try {
    const read = () => rig.page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        spinner: style('.spinner').animationName,
        modal: style('.modal').animationName,
        bar: style('.progress-bar').transitionDuration,
        toast: style('.toast').transitionDuration,
      };
    });
    // The progress bar steps without a transition, which would keep a run's page being drawn.
    assert.deepEqual(await read(), { spinner: 'velisk-spin', modal: 'velisk-rise', bar: '0s', toast: '0.3s, 0.3s' });
    await rig.page.emulateMedia({ reducedMotion: 'reduce' });
    assert.deepEqual(await read(), { spinner: 'none', modal: 'none', bar: '0s', toast: '0s' });
  } finally {
    await rig.close();
  }
});

test('icons come in three sizes, the largest in the accent colour; an unknown name draws nothing', async () => {
  const rig = await sheet();
  try {
    const got = await rig.page.evaluate(() =>
      [['lock'], ['lock', 'lg'], ['upload', 'xl'], ['nothing-such']].map(([name, size]) => {
        const node = window.__lookIcon(name, size);
        const box = node.getBoundingClientRect();
        return {
          size: [box.width, box.height],
          colour: getComputedStyle(node).color,
          parts: node.childElementCount,
          stroke: [node.getAttribute('fill'), node.getAttribute('stroke'), node.getAttribute('stroke-width'), node.getAttribute('stroke-linecap')],
        };
      }),
    );
    assert.deepEqual(got.map((g) => g.size), [[18, 18], [26, 26], [44, 44], [18, 18]]);
    assert.equal(got[2].colour, LIGHT.acc);
    assert.equal(got[0].colour, LIGHT.fg);
    assert.deepEqual(got[0].stroke, ['none', 'currentColor', '1.8', 'round']);
    assert.ok(got[0].parts > 0);
    assert.equal(got[3].parts, 0);
    const names = ['upload', 'file', 'clipboard', 'columns', 'shield', 'save', 'copy', 'lock', 'undo', 'table', 'trash', 'plus', 'x',
      'arrowRight', 'arrowLeft', 'alert', 'info', 'check', 'folder', 'words', 'profile', 'network', 'ruler'];
    const drawn = await rig.page.evaluate((names) => names.filter((name) => window.__lookIcon(name).childElementCount > 0), names);
    assert.deepEqual(drawn, names);
  } finally {
    await rig.close();
  }
});

test('the window does not scroll, the main area does; table cells keep to their widths', async () => {
  const rig = await sheet({ viewport: { width: 1280, height: 700 } });
  try {
    const got = await rig.page.evaluate(() => {
      const main = document.querySelector('main');
      const cells = [...document.querySelectorAll('.data-table tbody td:not(.ln)')].map((td) => td.getBoundingClientRect().width);
      const heads = [...document.querySelectorAll('.data-table thead th:not(.ln)')].map((th) => th.getBoundingClientRect().width);
      return {
        body: getComputedStyle(document.body).overflow,
        mainScrolls: main.scrollHeight > main.clientHeight && getComputedStyle(main).overflowY === 'auto',
        pageHeight: document.documentElement.scrollHeight,
        widestCell: Math.max(...cells),
        heads: [Math.min(...heads), Math.max(...heads)],
        missing: getComputedStyle(document.querySelector('td.missing')).backgroundImage,
        deleted: getComputedStyle(document.querySelector('td.deleted')).textDecorationLine,
        selTop: getComputedStyle(document.querySelector('th.sel')).boxShadow,
      };
    });
    assert.equal(got.body, 'hidden');
    assert.ok(got.mainScrolls);
    assert.equal(got.pageHeight, 700);
    assert.ok(got.widestCell <= 260, `widest cell ${got.widestCell}`);
    assert.ok(got.heads[0] >= 190 && got.heads[1] <= 260, `head cells ${got.heads}`);
    assert.match(got.missing, /repeating-linear-gradient/);
    assert.equal(got.deleted, 'line-through');
    assert.match(got.selTop, /^rgb\(47, 111, 94\) 0px 3px 0px 0px inset$/);
  } finally {
    await rig.close();
  }
});

test('below 1,100 px the two columns stack; below 900 px the format choices do', async () => {
  const columns = async (width) => {
    const rig = await sheet({ viewport: { width, height: 800 } });
    try {
      return await rig.page.evaluate(() => ({
        layout: getComputedStyle(document.querySelector('.layout-2')).gridTemplateColumns.split(' ').length,
        side: getComputedStyle(document.querySelector('.side-panel')).position,
        formats: getComputedStyle(document.querySelector('.format-choices')).gridTemplateColumns.split(' ').length,
      }));
    } finally {
      await rig.close();
    }
  };
  assert.deepEqual(await columns(1280), { layout: 2, side: 'sticky', formats: 3 });
  assert.deepEqual(await columns(1000), { layout: 1, side: 'static', formats: 3 });
  assert.deepEqual(await columns(800), { layout: 1, side: 'static', formats: 1 });
});
