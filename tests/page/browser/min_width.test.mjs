// Every view at the window's minimum width (960 px) and at 1,280 px, filled
// with long names: the main area and the tab strip never scroll sideways,
// nothing is clipped, and every drop-down shows its choice whole.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { SCENES, openScene } from '../support/view_scenes.mjs';

after(closeBrowser);

// What does not fit, as "what: by how much" lines.
function misfits() {
  const out = [];
  const name = (e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''}${[...e.classList].map((c) => `.${c}`).join('')}`;
  const main = document.getElementById('main');
  if (main.scrollWidth > main.clientWidth) out.push(`#main scrolls sideways by ${main.scrollWidth - main.clientWidth} px`);
  const tabs = document.querySelector('.tabs');
  if (tabs.scrollWidth > tabs.clientWidth) out.push(`the tab strip overflows by ${tabs.scrollWidth - tabs.clientWidth} px`);
  const chip = document.getElementById('table-chip').getBoundingClientRect();
  for (const tab of document.querySelectorAll('.tab')) {
    const box = tab.getBoundingClientRect();
    if (box.right > window.innerWidth || (box.top < chip.bottom && box.bottom > chip.top && box.right > chip.left)) {
      out.push(`${name(tab)} is cut`);
    }
  }
  // Content clipped by its own box, outside the boxes made to scroll.
  for (const e of main.querySelectorAll('*')) {
    if (e.closest('.table-scroll, .ruler-scroll, pre, textarea, input, select')) continue;
    if (getComputedStyle(e).overflowX === 'visible') continue;
    if (e.scrollWidth > e.clientWidth + 1) out.push(`${name(e)} clips ${e.scrollWidth - e.clientWidth} px`);
  }
  // A drop-down is as wide as it would be if it held its chosen option only.
  for (const select of document.querySelectorAll('select')) {
    if (select.offsetParent === null) continue;
    const probe = select.cloneNode(false);
    probe.removeAttribute('id');
    probe.append(new Option(select.options[select.selectedIndex].text));
    Object.assign(probe.style, { position: 'absolute', visibility: 'hidden', width: 'auto', minWidth: '0', maxWidth: 'none' });
    select.parentElement.append(probe);
    const needed = probe.getBoundingClientRect().width;
    probe.remove();
    const width = select.getBoundingClientRect().width;
    if (width + 0.5 < needed) out.push(`${name(select)} "${probe.options[0].text}" needs ${Math.ceil(needed)} px, has ${Math.floor(width)}`);
  }
  return out;
}

const sizes = [
  ['fr', 960],
  ['en', 960],
  ['fr', 1280],
];

for (const [scene] of SCENES) {
  test(`${scene}: nothing cut, no sideways scroll`, async () => {
    for (const [lang, width] of sizes) {
      const rig = await openScene(scene, { lang, width });
      try {
        assert.deepEqual(await rig.page.evaluate(misfits), [], `${scene} in ${lang} at ${width} px`);
        assert.deepEqual(rig.errors, []);
      } finally {
        await rig.close();
      }
    }
  });
}
