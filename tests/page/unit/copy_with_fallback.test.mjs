// The core's copy first; the web view's only when the core cannot place the text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyWithFallback } from '../../../ui/src/host/clipboard.js';

test('the outcome by the core\'s answer', async () => {
  const cases = [
    ['true', async () => true, { outcome: true, fallbacks: 0 }],
    ['false', async () => false, { outcome: 'fallback', fallbacks: 1 }],
    ['missing command (window)', async () => Promise.reject('Command copy_text not found'), { outcome: 'fallback', fallbacks: 1 }],
    ['missing command, any case', async () => Promise.reject('unknown command `copy_text`: NOT FOUND'), { outcome: 'fallback', fallbacks: 1 }],
  ];
  for (const [name, native, expected] of cases) {
    let fallbacks = 0;
    const outcome = await copyWithFallback(native, async () => {
      fallbacks += 1;
      return 'fallback';
    });
    assert.deepEqual({ outcome, fallbacks }, expected, name);
  }
});

test('an error record or another text goes to the caller, without the fallback', async () => {
  const rejections = [
    { code: 'notFound', detail: 'not found' },
    { code: 'clipboard', detail: 'presse-papiers occupé' },
    'invalid args `text` for command `copy_text`: command copy_text missing required key text',
  ];
  for (const rejection of rejections) {
    let fallbacks = 0;
    await assert.rejects(
      copyWithFallback(() => Promise.reject(rejection), () => {
        fallbacks += 1;
        return true;
      }),
      (error) => error === rejection,
    );
    assert.equal(fallbacks, 0, JSON.stringify(rejection));
  }
});

test('the fallback\'s own failure reaches the caller', async () => {
  await assert.rejects(
    copyWithFallback(async () => false, async () => {
      throw new Error('no clipboard');
    }),
    /no clipboard/,
  );
});
