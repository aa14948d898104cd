// Moves between steps pass their guards, and nothing but the navigation module
// writes the view or the step; a change renders once, after it is made.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

globalThis.window ??= globalThis;
const { state, initialState } = await import('../../../ui/src/app/state.js');
const { setRenderer, update } = await import('../../../ui/src/app/render.js');
const { goToStep, enterStep, leaveEmptyResults } = await import('../../../ui/src/app/navigation.js');

const reset = (fields) => Object.assign(state, initialState(), { preview: {} }, fields);
const doc = { id: 1, name: 'a.csv' };

test('a step is entered only when what it needs is there', () => {
  const cases = [
    // [what the state has, step asked, step shown]
    [{}, 2, 1],
    [{}, 3, 1],
    [{ docs: [doc] }, 2, 2],
    [{ docs: [doc] }, 3, 1],
    [{ docs: [doc], running: true }, 3, 3],
    [{ docs: [doc], results: [{ resultId: 1 }] }, 3, 3],
    [{ view: 'words', docs: [doc] }, 1, 1],
  ];
  for (const [fields, asked, shown] of cases) {
    reset(fields);
    goToStep(asked);
    assert.equal(state.step, shown, `${JSON.stringify(fields)} -> ${asked}`);
    reset(fields);
    assert.equal(enterStep(asked), asked === shown, `enterStep ${asked}`);
    assert.equal(state.step, shown);
  }
  reset({ view: 'words', step: 3, docs: [doc] });
  leaveEmptyResults();
  assert.deepEqual([state.view, state.step], ['words', 2], 'a run that gave nothing leaves the results step');
});

test('a change renders once, after it is made', () => {
  const seen = [];
  setRenderer(() => seen.push(state.reidInput));
  update(() => {
    state.reidInput = 'a';
    state.reidInput = 'b';
  });
  update();
  setRenderer(() => {});
  assert.deepEqual(seen, ['b', 'b']);
});

test('only the navigation module writes the view or the step', () => {
  const root = new URL('../../../ui/src/', import.meta.url).pathname;
  const writers = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (path.endsWith('.js') && /\bstate\.(view|step)\s*=[^=]/.test(readFileSync(path, 'utf8'))) {
        writers.push(path.slice(root.length));
      }
    }
  };
  walk(root);
  assert.deepEqual(writers, ['app/navigation.js']);
});
