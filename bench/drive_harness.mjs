// Times one benchmark case through velisk-harness: admits and opens the file,
// waits for the document, then runs `anonymize` with the settings given, and
// stamps each reply as it arrives so that opening and the run are timed apart.
// The harness runs under /usr/bin/time -v for its peak memory.
//
//   node drive_harness.mjs <harness> <data file> <settings JSON file>
// Prints one JSON line: {openSeconds, runSeconds, peakKiB, size, tableSize, stats}.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const [harness, dataFile, settingsFile] = process.argv.slice(2);
const config = JSON.parse(readFileSync(settingsFile, 'utf8'));
const home = mkdtempSync(join(tmpdir(), 'velisk-bench-'));
const timeFile = join(home, 'time.txt');

const child = spawn('/usr/bin/time', ['-v', '-o', timeFile, harness], {
  env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), GSETTINGS_BACKEND: 'memory' },
  stdio: ['pipe', 'pipe', 'inherit'],
});

const waiting = new Map();
let nextId = 0;
createInterface({ input: child.stdout }).on('line', (line) => {
  const at = process.hrtime.bigint();
  // Progress messages are not parsed: only the replies matter here.
  if (!line.startsWith('{"id":')) return;
  const reply = JSON.parse(line);
  const w = waiting.get(reply.id);
  if (w) {
    waiting.delete(reply.id);
    w({ reply, at });
  }
});

function call(cmd, args) {
  const id = ++nextId;
  const sent = process.hrtime.bigint();
  const answer = new Promise((resolve) => waiting.set(id, resolve));
  child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
  return answer.then(({ reply, at }) => {
    if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply.error)}`);
    return { result: reply.result, seconds: Number(at - sent) / 1e9 };
  });
}

const exited = new Promise((resolve) => child.on('close', resolve));
try {
  await call('__admit', { list: 'read', path: dataFile });
  const opened = await call('open_files', { paths: [dataFile] });
  if (opened.result.errors.length) throw new Error(`open_files: ${JSON.stringify(opened.result.errors)}`);
  const doc = opened.result.docs[0];
  const run = await call('anonymize', { id: doc.id, config, onProgress: { __channel: 1 } });
  child.stdin.end();
  await exited;
  const peak = /Maximum resident set size \(kbytes\): (\d+)/.exec(readFileSync(timeFile, 'utf8'));
  console.log(JSON.stringify({
    openSeconds: opened.seconds,
    runSeconds: run.seconds,
    peakKiB: peak ? Number(peak[1]) : null,
    kind: doc.kind,
    size: run.result.size,
    tableSize: run.result.tableSize,
    stats: run.result.stats,
  }));
} catch (e) {
  child.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  rmSync(home, { recursive: true, force: true });
}
