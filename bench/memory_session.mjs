// The resident size of one velisk-harness session across many runs: two
// documents opened from the same file, `runs` runs taking turns on them with
// the same settings (so the table stays as the first run left it), the
// resident size read after each reply, then after both documents are closed
// and the table is reset.
//
//   node memory_session.mjs <harness> <data file> <settings JSON file> <runs>
// Prints one JSON line: {afterRunMiB: [...], afterCloseMiB, afterResetMiB, tableSize, runSeconds: [...]}.
// VELISK_MEMORY_SMAPS=PREFIX copies the harness's /proc/PID/smaps to
// PREFIX.closed and PREFIX.reset, to see which mappings stay resident.
import { readFileSync, writeFileSync } from 'node:fs';

import { startHarness } from './harness_session.mjs';

const [harness, dataFile, settingsFile, runsText] = process.argv.slice(2);
const config = JSON.parse(readFileSync(settingsFile, 'utf8'));
const runs = Number(runsText);
const session = startHarness(harness, { prefix: 'velisk-memory-' });
const call = (cmd, args) => session.call(cmd, args);

function residentMiB() {
  const status = readFileSync(`/proc/${session.pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

function keepSmaps(when) {
  const prefix = process.env.VELISK_MEMORY_SMAPS;
  if (prefix) writeFileSync(`${prefix}.${when}`, readFileSync(`/proc/${session.pid}/smaps`));
}

try {
  await call('__admit', { list: 'read', path: dataFile });
  const docs = [];
  for (let i = 0; i < 2; ++i) {
    const opened = await call('open_files', { paths: [dataFile] });
    if (opened.result.errors.length) throw new Error(`open_files: ${JSON.stringify(opened.result.errors)}`);
    docs.push(opened.result.docs[0]);
  }
  const afterRunMiB = [];
  const runSeconds = [];
  let tableSize = null;
  for (let r = 0; r < runs; ++r) {
    const run = await call('anonymize', { id: docs[r % 2].id, config, onProgress: { __channel: 1 } });
    if (tableSize !== null && run.result.tableSize !== tableSize) throw new Error('the table grew after the first run');
    tableSize = run.result.tableSize;
    runSeconds.push(Number(run.seconds.toFixed(2)));
    afterRunMiB.push(Math.round(residentMiB()));
  }
  for (const doc of docs) await call('close_doc', { id: doc.id });
  const afterCloseMiB = Math.round(residentMiB());
  keepSmaps('closed');
  await call('table_reset', {});
  const afterResetMiB = Math.round(residentMiB());
  keepSmaps('reset');
  await session.close();
  console.log(JSON.stringify({ afterRunMiB, afterCloseMiB, afterResetMiB, tableSize, runSeconds }));
} catch (e) {
  session.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  session.remove();
}
