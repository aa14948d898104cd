// The keyboard's focus is never hidden: on every view, at 960 and 1,280 px,
// each control that Tab reaches shows between the top bar and the footer that
// sticks to the bottom of the main area, once through the style sheet's scroll
// padding and once through the page's own scroll alone (as in a browser that
// leaves the padding out of its focus scroll).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { SCENES, openScene } from '../support/view_scenes.mjs';

after(closeBrowser);

// Six documents on step 1: the last cards reach under the footer.
function sixDocuments() {
  const { state, render } = window.__page;
  const last = state.docs[state.docs.length - 1];
  for (let id = state.docs.length + 1; id <= 6; id += 1) state.docs.push({ ...last, id, name: `releve-${id}.csv` });
  render();
}

// No focus, and Tab's next stop the page's first control.
function fromTheTop() {
  document.activeElement?.blur();
  document.getSelection().collapse(document.body, 0);
}

// Where the focused control is against the band in the frame after the focus
// move, once the page has scrolled a control still covered (its frame callback
// was asked for first, so it runs first).
function focusPlace() {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
        const element = document.activeElement;
        if (!element || element === document.body) return resolve(null);
        const name = `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}${[...element.classList].map((c) => `.${c}`).join('')}`;
        const box = element.getBoundingClientRect();
        const main = document.getElementById('main').getBoundingClientRect();
        const topBar = document.querySelector('.topbar');
        const foot = document.querySelector('#main .step-foot');
        const inBar = topBar.contains(element) || !!foot?.contains(element);
        const upper = Math.max(main.top, topBar.getBoundingClientRect().bottom);
        const lower = foot && !inBar ? foot.getBoundingClientRect().top : main.bottom;
        resolve({ name, top: box.top, bottom: box.bottom, upper: inBar ? 0 : upper, lower: inBar ? window.innerHeight : lower });
    }),
  );
}

// Tabs through the page once around; gives each control left covered.
async function covered(page) {
  const hidden = [];
  let first = null;
  for (let presses = 0; presses < 400; presses += 1) {
    await page.keyboard.press('Tab');
    const place = await page.evaluate(focusPlace);
    if (place === null) continue;
    if (place.name === first) return hidden;
    first ??= place.name;
    const { top, bottom, upper, lower } = place;
    // A box taller than the band fills it, or shows its top.
    const fits = bottom - top > lower - upper ? (top <= upper + 0.5 && bottom >= lower - 0.5) || (top >= upper - 0.5 && top < lower) : top >= upper - 0.5 && bottom <= lower + 0.5;
    if (!fits) hidden.push(`${place.name} at ${top.toFixed(1)}–${bottom.toFixed(1)}, band ${upper.toFixed(1)}–${lower.toFixed(1)}`);
  }
  throw new Error('the focus never came back to the first control');
}

for (const [scene] of SCENES) {
  test(`${scene}: every control Tab reaches shows between the bars`, async () => {
    for (const width of [960, 1280]) {
      const rig = await openScene(scene, { width, height: 800 });
      const { page } = rig;
      try {
        if (scene === 'import') await page.evaluate(sixDocuments);
        // The round starts at the top of the page, wherever the scene put the focus.
        await page.evaluate(fromTheTop);
        assert.deepEqual(await covered(page), [], `${scene} at ${width} px`);

        // The page's own scroll, without the scroll padding.
        await page.evaluate(() => {
          const main = document.getElementById('main');
          main.style.scrollPaddingBlock = '0px';
          main.scrollTop = 0;
        });
        await page.evaluate(fromTheTop);
        assert.deepEqual(await covered(page), [], `${scene} at ${width} px, without the scroll padding`);
        assert.deepEqual(rig.errors, []);
      } finally {
        await rig.close();
      }
    }
  });
}

test('the bars\' heights follow the bars: the footer\'s while a view has one, 0 px without', async () => {
  const rig = await openScene('import', { width: 960, height: 800 });
  const { page } = rig;
  const read = () =>
    page.evaluate(
      () =>
        new Promise((resolve) =>
          requestAnimationFrame(() => {
            const root = getComputedStyle(document.documentElement);
            const foot = document.querySelector('#main .step-foot');
            resolve({
              foot: root.getPropertyValue('--foot-h').trim(),
              footHeight: foot ? `${Math.ceil(foot.getBoundingClientRect().height)}px` : '0px',
              top: root.getPropertyValue('--topbar-h').trim(),
              topHeight: `${Math.ceil(document.querySelector('.topbar').getBoundingClientRect().height)}px`,
            });
          }),
        ),
    );
  try {
    let got = await read();
    assert.notEqual(got.footHeight, '0px');
    assert.equal(got.foot, got.footHeight);
    assert.equal(got.top, got.topHeight);
    // A footer that wraps onto two lines is taller, and so is its height.
    await page.setViewportSize({ width: 420, height: 800 });
    await page.waitForFunction(
      () => getComputedStyle(document.documentElement).getPropertyValue('--foot-h').trim() === `${Math.ceil(document.querySelector('#main .step-foot').getBoundingClientRect().height)}px`,
    );
    got = await read();
    assert.equal(got.top, got.topHeight);
    await page.click('#tab-words');
    await page.waitForSelector('#view-words');
    got = await read();
    assert.deepEqual([got.foot, got.footHeight], ['0px', '0px']);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
