// Times one benchmark case through velisk-harness: admits and opens the file,
// waits for the document, then runs `anonymize` with the settings given, and
// stamps each reply as it arrives so that opening and the run are timed apart,
// in wall time and in the harness's CPU time; the peak is the harness's for
// the whole session. The harness inherits the environment
// (VELISK_RUN_THREADS=1 runs on one thread).
//
//   node drive_harness.mjs <harness> <data file> <settings JSON file>
// Prints one JSON line: {openSeconds, openCpuSeconds, runSeconds, runCpuSeconds,
// peakKiB, size, tableSize, stats, chunksRedone, oneThreadRestarts}: the last
// two count what a run on threads did again (null from a harness too old to
// tell).
import { readFileSync } from 'node:fs';

import { startHarness } from './harness_session.mjs';

const [harness, dataFile, settingsFile] = process.argv.slice(2);
const config = JSON.parse(readFileSync(settingsFile, 'utf8'));
const session = startHarness(harness, { peak: true });
const call = (cmd, args) => session.call(cmd, args);

try {
  await call('__admit', { list: 'read', path: dataFile });
  const opened = await call('open_files', { paths: [dataFile] });
  if (opened.result.errors.length) throw new Error(`open_files: ${JSON.stringify(opened.result.errors)}`);
  const doc = opened.result.docs[0];
  const run = await call('anonymize', { id: doc.id, config, onProgress: { __channel: 1 } });
  const redo = await call('__run_redo_counts', {}).then((r) => r.result, () => ({}));
  const peakKiB = await session.close();
  console.log(JSON.stringify({
    openSeconds: opened.seconds,
    openCpuSeconds: opened.cpuSeconds,
    runSeconds: run.seconds,
    runCpuSeconds: run.cpuSeconds,
    peakKiB,
    kind: doc.kind,
    size: run.result.size,
    tableSize: run.result.tableSize,
    stats: run.result.stats,
    chunksRedone: redo.chunksRedone ?? null,
    oneThreadRestarts: redo.oneThreadRestarts ?? null,
  }));
} catch (e) {
  session.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  session.remove();
}
