// Screenshots of every view (tests/page/support/view_scenes.mjs) at 960 and
// 1,280 px in French and English, to look at by eye:
//   node tests/page/view_shots.mjs [out-dir] [scene…]
import path from 'node:path';
import { mkdirSync } from 'node:fs';
import { closeBrowser } from './rig.mjs';
import { SCENES, openScene } from './support/view_scenes.mjs';

const out = process.argv[2] ?? '/tmp/velisk-views';
const only = process.argv.slice(3);
mkdirSync(out, { recursive: true });

for (const [name] of SCENES) {
  if (only.length > 0 && !only.includes(name)) continue;
  for (const lang of ['fr', 'en']) {
    for (const width of [960, 1280]) {
      const rig = await openScene(name, { lang, width, height: 1500 });
      // The entrance animations end before the picture (a spinner turns for good).
      await rig.page.evaluate(() =>
        Promise.all(
          document
            .getAnimations()
            .filter((a) => a.effect?.getTiming().iterations !== Infinity)
            .map((a) => a.finished.catch(() => {})),
        ),
      );
      await rig.page.screenshot({ path: path.join(out, `${name}-${lang}-${width}.png`) });
      // The preview table sits below the fold of step 2.
      const table = await rig.page.$('.preview-card');
      if (table) await table.screenshot({ path: path.join(out, `${name}-${lang}-${width}-table.png`) });
      const wide = await rig.page.evaluate(() =>
        [...document.querySelectorAll('#main, #main *, .tabs')]
          .filter((e) => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== 'visible')
          .filter((e) => !e.closest('.table-scroll, .ruler-scroll, pre, textarea'))
          .map((e) => `${e.tagName.toLowerCase()}.${[...e.classList].join('.')} +${e.scrollWidth - e.clientWidth}`),
      );
      if (wide.length) console.log(name, lang, width, 'scrolls sideways:', wide.join(', '));
      if (rig.errors.length) console.error(name, lang, width, rig.errors);
      await rig.close();
    }
  }
}
await closeBrowser();
console.log(`screenshots in ${out}`);
