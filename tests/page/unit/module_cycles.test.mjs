// The page's modules import each other without a circle: a module that a
// circle holds runs before the ones it imports are done, and sees their
// bindings unset at its top level.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';

const root = new URL('../../../ui/src/', import.meta.url).pathname;
const IMPORT = /^\s*(?:import|export)\s[^'"]*?from\s+['"](\.[^'"]+)['"]|^\s*import\s+['"](\.[^'"]+)['"]/gm;

function importGraph() {
  const graph = new Map();
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (path.endsWith('.js')) {
        const imports = [...readFileSync(path, 'utf8').matchAll(IMPORT)].map((m) => resolve(dirname(path), m[1] ?? m[2]));
        graph.set(path, imports);
      }
    }
  };
  walk(root);
  return graph;
}

// The strongly connected groups of more than one module (Tarjan's algorithm).
function circles(graph) {
  let next = 0;
  const order = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (v) => {
    order.set(v, next);
    low.set(v, next);
    next += 1;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!graph.has(w)) continue;
      if (!order.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), order.get(w)));
    }
    if (low.get(v) !== order.get(v)) return;
    const group = [];
    let w;
    do {
      w = stack.pop();
      onStack.delete(w);
      group.push(relative(root, w));
    } while (w !== v);
    if (group.length > 1) found.push(group.sort());
  };
  for (const v of graph.keys()) if (!order.has(v)) visit(v);
  return found;
}

test('the finder sees a circle of two and one of three', () => {
  const graph = new Map([
    ['/a', ['/b']], ['/b', ['/a', '/c']], ['/c', []],
    ['/x', ['/y']], ['/y', ['/z']], ['/z', ['/x']],
  ]);
  const names = circles(graph).map((g) => g.length).sort();
  assert.deepEqual(names, [2, 3]);
});

test('no circle among the page\'s modules', () => {
  const graph = importGraph();
  assert.ok(graph.size > 50, `${graph.size} modules read`);
  assert.deepEqual(circles(graph), []);
});
