// One run through velisk-harness with a fixed seed (a table holding only the
// seed row is imported first), writing the output, the exported table and the
// reply's statistics into a folder, so that two builds can be compared byte
// for byte on the same data.
//
//   node seeded_run.mjs <harness> <data file> <settings JSON file> <out dir> [seed hex]
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { startHarness } from './harness_session.mjs';

const [harness, dataFile, settingsFile, outDir, seedHex = '5a'.repeat(32)] = process.argv.slice(2);
const config = JSON.parse(readFileSync(settingsFile, 'utf8'));
const session = startHarness(harness, { prefix: 'velisk-seeded-' });
mkdirSync(outDir, { recursive: true });
const seedFile = join(session.home, 'seed.csv');
writeFileSync(seedFile, `identifiant;valeur_originale;type\r\n"${seedHex}";"";"meta:graine"\r\n`);
const call = async (cmd, args) => (await session.call(cmd, args)).result;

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
  await session.close();
  console.log(JSON.stringify({ runSeconds: seconds, tableSize: run.tableSize }));
} catch (e) {
  session.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  session.remove();
}
