// At 200 % zoom in a 1,280 × 800 window the page has 640 × 385 CSS pixels: the
// bars that stay in place while the content scrolls must leave it the view.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { SCENES, openScene } from '../support/view_scenes.mjs';

after(closeBrowser);

// The height of the top bar and the step footer that stays on screen from the
// top of the content to its end: a bar that scrolls away holds none of it.
function stuckHeight() {
  const bars = [...document.querySelectorAll('.topbar, .step-foot')];
  const shown = (e) => {
    const r = e.getBoundingClientRect();
    return { top: Math.round(r.top), bottom: Math.round(r.bottom) };
  };
  const main = document.getElementById('main');
  const scrollers = [main, document.scrollingElement];
  for (const s of scrollers) s.scrollTop = 0;
  const before = bars.map(shown);
  for (const s of scrollers) s.scrollTop = s.scrollHeight;
  const moved = scrollers.reduce((sum, s) => sum + s.scrollTop, 0);
  const after = bars.map(shown);
  if (moved === 0) return { moved, stuck: 0 };
  let stuck = 0;
  bars.forEach((bar, i) => {
    const a = before[i];
    const b = after[i];
    if (a.top !== b.top || b.bottom <= 0 || b.top >= window.innerHeight) return;
    stuck += Math.min(b.bottom, window.innerHeight) - Math.max(b.top, 0);
  });
  return { moved, stuck };
}

test('at 200 % the top bar and the step footer scroll with the content', async () => {
  for (const [scene] of SCENES) {
    for (const lang of ['fr', 'en']) {
      const rig = await openScene(scene, { lang, width: 640, height: 385 });
      try {
        const { stuck } = await rig.page.evaluate(stuckHeight);
        assert.ok(stuck <= 385 * 0.2, `${scene} in ${lang}: ${stuck} px of 385 stay in place`);
        assert.deepEqual(rig.errors, []);
      } finally {
        await rig.close();
      }
    }
  }
});

test('at 100 % the top bar and the step footer stay in place', async () => {
  const rig = await openScene('columns', { lang: 'fr', width: 1280, height: 770 });
  try {
    const { moved, stuck } = await rig.page.evaluate(stuckHeight);
    assert.ok(moved > 0, 'the content scrolls');
    assert.ok(stuck >= 56 && stuck <= 770 * 0.2, `${stuck} px stay in place`);
  } finally {
    await rig.close();
  }
});
