// The page's scripts as esbuild bundles them for the tests, made once for every
// test file of a run: each bundle is kept in a folder under a key that hashes
// every file under ui/ and tests/page/ (names and contents), the entry, the
// options and esbuild's version. Any change of a source gives another key, so
// a kept bundle is never older than its sources.
//
// The bundle is built from the very bytes the key hashes (an esbuild plugin
// reads the files), so that a file saved during a build cannot leave a bundle
// of one content under the key of another; a bundle that read anything
// outside those folders is not kept.
import { build, version } from 'esbuild';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, renameSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir, userInfo } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const SOURCES = ['ui', 'tests/page'].map((dir) => path.join(root, dir));
const LOADERS = { '.js': 'js', '.mjs': 'js', '.json': 'json' };
// Older bundles beyond this many are removed when a new one is kept.
const KEPT = 40;

const folder = () => process.env.VELISK_PAGE_BUNDLES ?? path.join(tmpdir(), `velisk-page-bundles-${userInfo().uid}`);

function listSources() {
  const files = [];
  const walk = (dir) => {
    for (const item of readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const full = path.join(dir, item.name);
      if (item.isDirectory()) walk(full);
      else if (item.isFile()) files.push(full);
    }
  };
  for (const dir of SOURCES) walk(dir);
  return files;
}

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The key of an entry's bundle when the files hold `contents` (path → bytes).
function keyOf(entry, options, files, contents) {
  const hash = createHash('sha256');
  hash.update(JSON.stringify({ version, entry, options }));
  for (const file of files) hash.update(`\0${path.relative(root, file)}\0${digest(contents.get(file))}`);
  return hash.digest('hex');
}

function readAll(files) {
  return new Map(files.map((file) => [file, readFileSync(file)]));
}

function prune(dir) {
  const kept = readdirSync(dir)
    .filter((name) => name.endsWith('.js'))
    .map((name) => {
      try {
        return [name, statSync(path.join(dir, name)).mtimeMs];
      } catch {
        return [name, 0];
      }
    })
    .sort((a, b) => b[1] - a[1]);
  for (const [name] of kept.slice(KEPT)) {
    try {
      unlinkSync(path.join(dir, name));
    } catch {
      // Another run removed it first.
    }
  }
}

const made = new Map();

// The bundle of `entry` (a path from the repository's root) as text.
// `format` is 'esm' for the page's module script, 'iife' for a script the
// driver evaluates.
export function bundleScript(entry, { format = 'esm' } = {}) {
  const options = { format, target: format === 'esm' ? 'es2022' : undefined };
  const id = JSON.stringify([entry, options]);
  if (!made.has(id)) made.set(id, makeBundle(entry, options));
  return made.get(id);
}

async function makeBundle(entry, options) {
  const dir = folder();
  const files = listSources();
  const key = keyOf(entry, options, files, readAll(files));
  const kept = path.join(dir, `${key}.js`);
  try {
    return readFileSync(kept, 'utf8');
  } catch {
    // Not made yet for these sources.
  }

  // What esbuild is given, by path, to key the bundle on those bytes.
  const given = new Map();
  let outside = false;
  const result = await build({
    entryPoints: [path.join(root, entry)],
    bundle: true,
    format: options.format,
    target: options.target,
    write: false,
    logLevel: 'warning',
    plugins: [
      {
        name: 'sources',
        setup(b) {
          b.onLoad({ filter: /.*/ }, (args) => {
            const loader = LOADERS[path.extname(args.path)];
            const inside = SOURCES.some((dir) => args.path.startsWith(dir + path.sep));
            if (!loader || !inside || args.namespace !== 'file') {
              outside = true;
              return undefined;
            }
            const bytes = readFileSync(args.path);
            given.set(args.path, bytes);
            return { contents: bytes, loader };
          });
        },
      },
    ],
  });
  const text = result.outputFiles[0].text;
  if (outside) return text;

  // Files esbuild did not read count with what they hold now; a file listed
  // now but not before (or the other way round) makes the keys differ.
  const now = listSources();
  const listed = new Set(now);
  if ([...given.keys()].some((file) => !listed.has(file))) return text;
  const contents = readAll(now.filter((file) => !given.has(file)));
  for (const [file, bytes] of given) contents.set(file, bytes);
  const builtKey = keyOf(entry, options, now, contents);
  mkdirSync(dir, { recursive: true });
  const partial = path.join(dir, `${builtKey}.${process.pid}.part`);
  writeFileSync(partial, text);
  renameSync(partial, path.join(dir, `${builtKey}.js`));
  prune(dir);
  return text;
}
