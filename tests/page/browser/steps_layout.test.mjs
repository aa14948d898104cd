// The layout of steps 1 and 2 at 1,280 and 960 px wide, with screenshots of
// each for a look (written to the system's temporary folder).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closeBrowser } from '../rig.mjs';
import { docInfo, previewReply, openRig, openThroughDialog } from './import_fixtures.mjs';

after(closeBrowser);

const header = ['id', 'Prénom', 'N° client', 'adresse MAC', 'ville'];
const rows = Array.from({ length: 12 }, (_, i) => [String(i + 1), 'Camille', `C-${1000 + i}`, '3C:22:FB:A1:09:7E', 'Lyon']);
rows[4] = [...rows[4], 'en trop'];

for (const width of [1280, 960]) {
  test(`steps 1 and 2 at ${width} px`, async () => {
    const rig = await openRig({
      viewport: { width, height: 800 },
      paths: ['/d/clients.csv', '/d/notes.json'],
      reply: () => ({
        docs: [docInfo(1, 'clients.csv', { size: 18432, lines: 240 }), docInfo(2, 'notes.json', { kind: 'json', eol: 'CRLF' })],
        errors: [],
      }),
      handlers: {
        preview: () => {
          const p = previewReply({ header, rows, ncols: 5, separator: { kind: 'semicolon' }, confidence: 0.97 });
          p.hints[3] = { mac: true, ip: false };
          return p;
        },
      },
    });
    const { page } = rig;
    try {
      await openThroughDialog(rig);
      await page.waitForSelector('.doc-card');
      await page.screenshot({ path: path.join(tmpdir(), `velisk-step1-${width}.png`), fullPage: true });

      await page.click('#continue');
      await page.waitForSelector('.preview-table');
      await page.selectOption('#col-1-mode', 'numbering');
      await page.screenshot({ path: path.join(tmpdir(), `velisk-step2-${width}.png`) });

      const [side, main] = await Promise.all(
        ['.side-panel', '.main-panel'].map((s) => page.$eval(s, (n) => n.getBoundingClientRect().toJSON())),
      );
      if (width >= 1100) {
        assert.ok(Math.abs(side.width - 300) < 1, `side panel 300 px wide, got ${side.width}`);
        assert.ok(main.left >= side.right, 'main panel beside the side panel');
        assert.ok(Math.abs(main.top - side.top) < 1);
      } else {
        // The preview and its column drop-downs first, the split settings after, in the Tab order too.
        assert.ok(side.top >= main.bottom, 'stacked below 1,100 px, the preview first');
        const sideAfter = await page.evaluate(() =>
          Boolean(document.querySelector('.main-panel').compareDocumentPosition(document.querySelector('.side-panel')) & Node.DOCUMENT_POSITION_FOLLOWING));
        assert.equal(sideAfter, true, 'the side panel after the preview in the Tab order');
        assert.ok(Math.abs(main.width - side.width) < 1);
      }
      // The table scrolls inside its card: the page itself is never wider than the window.
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `page wider than the window by ${overflow} px`);
      assert.deepEqual(rig.errors, []);
    } finally {
      await rig.close();
    }
  });
}
