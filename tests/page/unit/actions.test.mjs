// The page's actions: a name missing from ACTION is refused, and the page's
// own sources name every action through ACTION, register each one they
// declare and declare each one they register.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ACTION } from '../../../ui/src/app/action_names.js';
import { registerAction, runAction } from '../../../ui/src/app/actions.js';

const src = fileURLToPath(new URL('../../../ui/src/', import.meta.url));

function sources(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return entry.name.endsWith('.js') ? [path] : [];
  });
}

// [file, call, first argument as written] for every call that names an
// action: runAction, registerAction, and the menu's run.
const calls = sources(src).flatMap((path) => {
  const file = relative(src, path);
  const text = readFileSync(path, 'utf8');
  return [...text.matchAll(/\b(runAction|registerAction|run)\(\s*([^,)]*)/g)]
    .filter(([, call]) => call !== 'run' || file === 'app/menu.js')
    .map(([, call, arg]) => [file, call, arg.trim()]);
});

test('a name that is not declared is refused, a declared one runs what was registered', () => {
  for (const name of ['no such action', 'schedulePreview', 'openTableViewer', '', undefined]) {
    assert.throws(() => runAction(name), /unknown action/, String(name));
    assert.throws(() => registerAction(name, () => 1), /unknown action/, String(name));
  }
  let got = null;
  registerAction(ACTION.openPaths, (paths) => {
    got = paths;
    return 'opened';
  });
  assert.equal(runAction(ACTION.openPaths, ['/a']), 'opened');
  assert.deepEqual(got, ['/a']);
});

test('the sources name each action through ACTION, and declare exactly the actions they register', () => {
  const declared = new Set(Object.values(ACTION));
  for (const [key, name] of Object.entries(ACTION)) assert.equal(key, name, 'a constant is its own name');
  const registered = new Set();
  for (const [file, call, arg] of calls) {
    // The forwarding helpers pass on a name they were given.
    if (file === 'app/actions.js' || (file === 'app/menu.js' && arg === 'name')) continue;
    const named = /^ACTION\.(\w+)$/.exec(arg);
    assert.ok(named, `${file}: ${call}(${arg}) names an action without ACTION`);
    assert.ok(declared.has(named[1]), `${file}: ${call}(${arg}) is not declared`);
    if (call === 'registerAction') registered.add(named[1]);
  }
  assert.deepEqual([...declared].filter((name) => !registered.has(name)), [], 'declared and never registered');
});
