// Times restoring one answer several times in one velisk-harness session, as
// the window does: the table is imported once, then `reidentify_text` is
// called CALLS times with the same text, each call timed from its request to
// its reply. The first call pays for whatever the restoring builds; the later
// ones show what is kept between calls.
//
//   node drive_restore.mjs <harness> <table text file> <answer file> <calls>
// Prints one JSON line: {importSeconds, importCpuSeconds, tableSize, calls: [seconds...],
// cpu: [CPU seconds of the harness for each call...], replaced, peakKiB}.
import { readFileSync } from 'node:fs';

import { startHarness } from './harness_session.mjs';

const [harness, tableFile, answerFile, callsArg] = process.argv.slice(2);
const calls = Number(callsArg ?? 4);
const answer = readFileSync(answerFile, 'utf8');
const session = startHarness(harness, { peak: true });
const call = (cmd, args) => session.call(cmd, args);

try {
  await call('__admit', { list: 'read', path: tableFile });
  const imported = await call('table_import', { path: tableFile });
  const seconds = [];
  const cpu = [];
  let replaced = 0;
  for (let i = 0; i < calls; ++i) {
    const r = await call('reidentify_text', { text: answer });
    seconds.push(r.seconds);
    cpu.push(r.cpuSeconds);
    replaced = r.result.replaced;
  }
  const peakKiB = await session.close();
  console.log(JSON.stringify({
    importSeconds: imported.seconds,
    importCpuSeconds: imported.cpuSeconds,
    tableSize: imported.result.count,
    calls: seconds,
    cpu,
    replaced,
    peakKiB,
  }));
} catch (e) {
  session.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  session.remove();
}
