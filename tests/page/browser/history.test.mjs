// Undo and redo of the settings on PageState: what is restored, when the
// preview reloads, and the typing step that an undo must not lose.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from '../rig.mjs';
import { text } from '../texts.mjs';

after(closeBrowser);

async function withPage(fn) {
  const rig = await openPage({ entry: 'tests/page/browser/fixtures/history_page.js', clock: true });
  try {
    await rig.page.waitForFunction(() => window.__h);
    await rig.page.clock.pauseAt(Date.now() + 60_000);
    await fn(rig);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
}

const run = (rig, source) => rig.page.evaluate(`(() => { const { state, snapshotNow, snapshotLater, undo, redo, counts } = window.__h; ${source} })()`);

test('undoing a separator change reloads the preview; undoing a column mode does not', async () => {
  await withPage(async (rig) => {
    await run(rig, `state.config.split.separator = { kind: 'char', char: ';' }; snapshotNow();
                    state.config.columns.push({ index: 0, mode: { type: 'mask' } }); snapshotNow();`);
    assert.deepEqual(await run(rig, 'undo(); return [state.config.columns.length, counts()];'), [0, { renders: 1, previews: 0 }]);
    assert.deepEqual(await run(rig, 'undo(); return [state.config.split.separator, counts()];'), [{ kind: 'auto' }, { renders: 2, previews: 1 }]);
    assert.deepEqual(await run(rig, 'redo(); redo(); return [state.config.split.separator.kind, state.config.columns.length, counts()];'), [
      'char', 1, { renders: 4, previews: 2 },
    ]);
  });
});

test('nothing to undo or redo: a toast of two seconds, and the settings stay', async () => {
  await withPage(async (rig) => {
    const before = await run(rig, 'return JSON.stringify(state.config);');
    await run(rig, 'undo(); redo();');
    const toasts = await rig.toasts();
    assert.deepEqual(toasts.map((t) => t.text), [text('fr', 'history.nothingUndo'), text('fr', 'history.nothingRedo')]);
    if (text('fr', 'history.nothingUndo') !== 'history.nothingUndo') assert.equal(toasts[0].text, 'Rien à annuler.');
    assert.equal(await run(rig, 'return JSON.stringify(state.config);'), before);
    assert.deepEqual(await run(rig, 'return counts();'), { renders: 0, previews: 0 });
    await rig.page.clock.runFor(2000);
    assert.equal((await rig.page.$$('.toast.leaving')).length, 2);
  });
});

test('typing then undo at once: the typing is recorded first and undone, redo brings it back', async () => {
  await withPage(async (rig) => {
    await run(rig, `state.config.patterns[0].text = 'MAIL_'; snapshotLater();
                    state.config.patterns[0].text = 'MAIL_X'; snapshotLater();`);
    assert.equal(await run(rig, 'undo(); return state.config.patterns[0].text;'), 'EMAIL_');
    assert.equal(await run(rig, 'redo(); return state.config.patterns[0].text;'), 'MAIL_X');
    // The timer that was running records nothing more.
    await rig.page.clock.runFor(600);
    assert.equal(await run(rig, 'undo(); return state.config.patterns[0].text;'), 'EMAIL_');
    assert.deepEqual(await rig.toasts(), []);
  });
});

test('typing pauses 600 ms before its step is recorded', async () => {
  await withPage(async (rig) => {
    await run(rig, `state.config.patterns[1].text = 'T'; snapshotLater();`);
    await rig.page.clock.runFor(599);
    await run(rig, `state.config.patterns[1].text = 'TE'; snapshotLater();`);
    await rig.page.clock.runFor(600);
    // One step: the undo goes straight back to the default.
    assert.equal(await run(rig, 'undo(); return state.config.patterns[1].text;'), 'TEL_');
    await run(rig, 'undo();');
    assert.equal((await rig.toasts()).length, 1);
  });
});
