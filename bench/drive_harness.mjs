// Times one benchmark case through velisk-harness: admits and opens the file,
// waits for the document, then runs `anonymize` with the settings given, and
// stamps each reply as it arrives so that opening and the run are timed apart.
// The harness runs under /usr/bin/time -v for its peak memory.
//
//   node drive_harness.mjs <harness> <data file> <settings JSON file>
// Prints one JSON line: {openSeconds, runSeconds, peakKiB, size, tableSize, stats}.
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
  const peakKiB = await session.close();
  console.log(JSON.stringify({
    openSeconds: opened.seconds,
    runSeconds: run.seconds,
    peakKiB,
    kind: doc.kind,
    size: run.result.size,
    tableSize: run.result.tableSize,
    stats: run.result.stats,
  }));
} catch (e) {
  session.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  session.remove();
}
