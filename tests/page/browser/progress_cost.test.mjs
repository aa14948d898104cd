// Progress that costs nothing while nothing changes: a message that moves
// neither the percentage nor the name touches no element, the bar's width is
// not animated, and the spinner is drawn a few times a second (not at all
// when the system asks for reduced motion).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../rig.mjs';
import { openStep3, textDoc, reply } from '../support/step3_rig.mjs';

after(closeBrowser);

const withRule = { columns: [{ index: 0, mode: { type: 'numbering', text: 'NOM_', start: 1 } }] };

async function running(reducedMotion) {
  let finish;
  const done = new Promise((resolve) => (finish = resolve));
  const rig = await openStep3({
    handlers: {
      anonymize: async ({ id }) => {
        await done;
        return reply(30 + id, id);
      },
      result_columns: () => null,
    },
  });
  await rig.page.emulateMedia({ reducedMotion });
  await rig.setState({ docs: [textDoc(1, 'long.csv')], activeId: 1, step: 2 });
  await rig.page.evaluate((c) => Object.assign(window.__page.state.config, c), withRule);
  await rig.start('runDocuments', false);
  await rig.page.waitForSelector('#progress-label');
  return { rig, finish, channel: rig.callsOf('anonymize')[0].onProgress };
}

const changes = (page) => page.evaluate(() => window.__changes.length);

test('messages that change nothing shown touch nothing; the bar is not animated', async () => {
  const { rig, finish, channel } = await running('no-preference');
  const { page } = rig;
  try {
    await page.evaluate(() => {
      window.__changes = [];
      new MutationObserver((records) => window.__changes.push(...records)).observe(document.querySelector('.progress-card'), {
        subtree: true, childList: true, attributes: true, characterData: true,
      });
    });
    await rig.message(channel, { done: 1, total: 4 });
    await page.waitForFunction(() => document.getElementById('progress-label').textContent.replace(/[\u2068\u2069]/g, '') === 'long.csv — 25 %');
    const moved = await changes(page);
    assert.ok(moved > 0);
    for (const done of [1, 1, 1, 251, 252, 253, 254]) await rig.message(channel, { done, total: done > 4 ? 1000 : 4 });
    assert.equal(await changes(page), moved, 'still 25 %: nothing rewritten');
    await rig.message(channel, { done: 26, total: 100 });
    assert.equal(await page.$eval('#progress-bar', (bar) => bar.style.width), '26%');
    assert.ok((await changes(page)) > moved);

    const motion = await page.evaluate(() => {
      const bar = getComputedStyle(document.getElementById('progress-bar'));
      const durations = bar.transitionDuration.split(',').map((d) => parseFloat(d));
      const animated = bar.transitionProperty.split(',').map((p) => p.trim()).filter((_, i) => durations[i % durations.length] > 0);
      return {
        barAnimates: animated.filter((p) => p === 'width' || p === 'all'),
        spinnerTiming: getComputedStyle(document.querySelector('.progress-card .spinner')).animationTimingFunction,
      };
    });
    assert.deepEqual(motion.barAnimates, []);
    assert.match(motion.spinnerTiming, /^steps\(/);
    finish();
    await page.waitForFunction(() => !window.__page.state.running);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});

test('under reduced motion the spinner stands still', async () => {
  const { rig, finish } = await running('reduce');
  try {
    assert.equal(await rig.page.$eval('.progress-card .spinner', (spinner) => spinner.getAnimations().length), 0);
    finish();
    await rig.page.waitForFunction(() => !window.__page.state.running);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
});
