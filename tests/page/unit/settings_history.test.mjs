// The undo and redo lists of the settings, with a hand-driven timer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SettingsHistory } from '../../../ui/src/undo/settings_history.js';

// A timer that fires only when the test says so.
function manualTimer() {
  const timers = new Map();
  let next = 0;
  return {
    schedule: (fn, ms) => {
      timers.set(++next, { fn, ms });
      return next;
    },
    cancel: (handle) => timers.delete(handle),
    get running() {
      return [...timers.values()];
    },
    fire() {
      const all = [...timers.entries()];
      timers.clear();
      for (const [, { fn }] of all) fn();
    },
  };
}

const make = () => {
  const timer = manualTimer();
  return { timer, history: new SettingsHistory('c0', { schedule: timer.schedule, cancel: timer.cancel }) };
};

test('after 101 changes 100 undos are possible, then nothing', () => {
  const { history } = make();
  for (let i = 1; i <= 101; i++) assert.equal(history.record(`c${i}`), true);
  const restored = [];
  for (let json = history.undo(); json !== null; json = history.undo()) restored.push(json);
  assert.equal(restored.length, 100);
  assert.equal(restored[0], 'c100');
  assert.equal(restored.at(-1), 'c1');
  assert.equal(history.current, 'c1');
});

test('undo and redo walk both ways; a new change empties the redo list', () => {
  const { history } = make();
  history.record('a');
  history.record('b');
  assert.equal(history.undo(), 'a');
  assert.equal(history.undo(), 'c0');
  assert.equal(history.undo(), null);
  assert.equal(history.redo(), 'a');
  history.record('x');
  assert.equal(history.redo(), null);
  assert.equal(history.undo(), 'a');
});

test('recording the same configuration twice adds no step', () => {
  const { history } = make();
  assert.equal(history.record('c0'), false);
  history.record('a');
  assert.equal(history.record('a'), false);
  assert.deepEqual(history.past, ['c0']);
});

test('three keystrokes in a row become one step, recorded when the one timer fires', () => {
  const { history, timer } = make();
  let field = '';
  for (const key of ['N', 'O', 'M']) {
    field += key;
    history.later(() => field);
    assert.equal(timer.running.length, 1);
    assert.equal(timer.running[0].ms, 600);
  }
  assert.deepEqual(history.past, []);
  timer.fire();
  assert.deepEqual(history.past, ['c0']);
  assert.equal(history.current, 'NOM');
  assert.equal(history.undo(), 'c0');
});

test('undo or redo while a typing step waits records it first, so the typing is not lost', () => {
  const { history, timer } = make();
  history.record('a');
  history.later(() => 'a+typed');
  assert.equal(history.undo(), 'a');
  assert.equal(timer.running.length, 0);
  assert.equal(history.redo(), 'a+typed');

  history.later(() => 'a+typed+more');
  // The typed step is recorded before redo looks: a new step empties the redo list.
  assert.equal(history.redo(), null);
  assert.equal(history.current, 'a+typed+more');
  assert.equal(history.undo(), 'a+typed');
  timer.fire();
  assert.equal(history.current, 'a+typed');
});
