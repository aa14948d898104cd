// One run through velisk-harness with a fixed seed (a table holding only the
// seed row is imported first), writing the output, the exported table and the
// reply's statistics into a folder, so that two builds can be compared byte
// for byte on the same data.
//
//   node seeded_run.mjs <harness> <data file> <settings JSON file> <out dir> [seed hex]
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const [harness, dataFile, settingsFile, outDir, seedHex = '5a'.repeat(32)] = process.argv.slice(2);
const config = JSON.parse(readFileSync(settingsFile, 'utf8'));
const home = mkdtempSync(join(tmpdir(), 'velisk-seeded-'));
mkdirSync(outDir, { recursive: true });
const seedFile = join(home, 'seed.csv');
writeFileSync(seedFile, `identifiant;valeur_originale;type\r\n"${seedHex}";"";"meta:graine"\r\n`);

const child = spawn(harness, [], {
  env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), GSETTINGS_BACKEND: 'memory' },
  stdio: ['pipe', 'pipe', 'inherit'],
});
const waiting = new Map();
let nextId = 0;
createInterface({ input: child.stdout }).on('line', (line) => {
  if (!line.startsWith('{"id":')) return;
  const reply = JSON.parse(line);
  const w = waiting.get(reply.id);
  if (w) {
    waiting.delete(reply.id);
    w(reply);
  }
});
async function call(cmd, args) {
  const id = ++nextId;
  const answer = new Promise((resolve) => waiting.set(id, resolve));
  child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
  const reply = await answer;
  if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply.error)}`);
  return reply.result;
}

const exited = new Promise((resolve) => child.on('close', resolve));
try {
  const out = join(outDir, 'output.csv');
  const table = join(outDir, 'table.csv');
  await call('__admit', { list: 'read', path: seedFile });
  await call('table_import', { path: seedFile, password: null });
  await call('__admit', { list: 'read', path: dataFile });
  const doc = (await call('open_files', { paths: [dataFile] })).docs[0];
  const t0 = process.hrtime.bigint();
  const run = await call('anonymize', { id: doc.id, config, onProgress: { __channel: 1 } });
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  const { resultId, ...rest } = run;
  writeFileSync(join(outDir, 'reply.json'), JSON.stringify(rest, null, 1) + '\n');
  await call('__admit', { list: 'write', path: out });
  await call('save_result', { resultId, path: out, choice: null });
  await call('__admit', { list: 'write', path: table });
  await call('table_export', { path: table, password: null });
  child.stdin.end();
  await exited;
  console.log(JSON.stringify({ runSeconds: seconds, tableSize: run.tableSize }));
} catch (e) {
  child.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  rmSync(home, { recursive: true, force: true });
}
