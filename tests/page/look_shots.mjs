// Screenshots of the look sheet (tests/page/look_demo.mjs) in both themes and at
// a narrow width, to look at by eye: node tests/page/look_shots.mjs [out-dir]
import path from 'node:path';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openPage, bootHandlers, closeBrowser } from './rig.mjs';
import { bundleScript } from './bundles.mjs';

export function demoScript() {
  return bundleScript('tests/page/look_demo.mjs', { format: 'iife' });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] ?? '/tmp/velisk-look';
  mkdirSync(out, { recursive: true });
  const script = await demoScript();
  const shots = [
    ['light', 'light', 'fr', { width: 1280, height: 900 }, true],
    ['dark', 'dark', 'en', { width: 1280, height: 900 }, true],
    ['light-sheet', 'light', 'fr', { width: 1280, height: 1500 }, false],
    ['dark-sheet', 'dark', 'fr', { width: 1280, height: 1500 }, false],
    ['narrow-dark', 'dark', 'fr', { width: 860, height: 1400 }, false],
  ];
  for (const [name, scheme, lang, viewport, dialog] of shots) {
    const rig = await openPage({ handlers: bootHandlers(), colorScheme: scheme, viewport });
    await rig.page.evaluate(script);
    await rig.page.evaluate(([lang, dialog]) => window.__lookDemo(lang, { dialog }), [lang, dialog]);
    // Let the entrance animations end before the picture (a spinner's never does).
    await rig.page.evaluate(() =>
      Promise.all(
        document
          .getAnimations()
          .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
          .map((a) => a.finished),
      ),
    );
    await rig.page.screenshot({ path: path.join(out, `${name}.png`) });
    if (rig.errors.length) console.error(name, rig.errors);
    await rig.close();
  }
  await closeBrowser();
  console.log(`screenshots in ${out}`);
}
