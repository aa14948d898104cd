// Times restoring one answer several times in one velisk-harness session, as
// the window does: the table is imported once, then `reidentify_text` is
// called CALLS times with the same text, each call timed from its request to
// its reply. The first call pays for whatever the restoring builds; the later
// ones show what is kept between calls.
//
//   node drive_restore.mjs <harness> <table text file> <answer file> <calls>
// Prints one JSON line: {importSeconds, tableSize, calls: [seconds...], replaced, peakKiB}.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const [harness, tableFile, answerFile, callsArg] = process.argv.slice(2);
const calls = Number(callsArg ?? 4);
const answer = readFileSync(answerFile, 'utf8');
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
  const reply = new Promise((resolve) => waiting.set(id, resolve));
  child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
  return reply.then(({ reply: r, at }) => {
    if (!r.ok) throw new Error(`${cmd}: ${JSON.stringify(r.error)}`);
    return { result: r.result, seconds: Number(at - sent) / 1e9 };
  });
}

const exited = new Promise((resolve) => child.on('close', resolve));
try {
  await call('__admit', { list: 'read', path: tableFile });
  const imported = await call('table_import', { path: tableFile });
  const seconds = [];
  let replaced = 0;
  for (let i = 0; i < calls; ++i) {
    const r = await call('reidentify_text', { text: answer });
    seconds.push(r.seconds);
    replaced = r.result.replaced;
  }
  child.stdin.end();
  await exited;
  const peak = /Maximum resident set size \(kbytes\): (\d+)/.exec(readFileSync(timeFile, 'utf8'));
  console.log(JSON.stringify({
    importSeconds: imported.seconds,
    tableSize: imported.result.count,
    calls: seconds,
    replaced,
    peakKiB: peak ? Number(peak[1]) : null,
  }));
} catch (e) {
  child.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  rmSync(home, { recursive: true, force: true });
}
