// Times restoring one answer several times in one velisk-harness session, as
// the window does: the table is imported once, then `reidentify_text` is
// called CALLS times with the same text. The first call pays for whatever
// the restoring builds; the later ones show what is kept between calls.
//
// What a call's figures hold: its wall time runs from the first byte of its
// request written to the last byte of its reply read, and its CPU time is
// the harness's alone (user + system, every thread). This side's own work is
// kept out of the clock: the request's bytes are made once before any call
// (each call writes a head with its id, then the same body), and a reply is
// gathered as the chunks the pipe gives, its line end found by a byte search;
// it is read as JSON only after the clock stops.
//
//   node drive_restore.mjs <harness> <table text file> <answer file> <calls>
// Prints one JSON line: {importSeconds, importCpuSeconds, tableSize, calls: [seconds...],
// cpu: [CPU seconds of the harness for each call...], replaced, replyBytes,
// textSha256 (of the restored text, the same for every call), peakKiB}.
import { createHash } from 'node:crypto';
import { readFileSync, rmSync } from 'node:fs';

import { cpuSecondsOf, peakKiBOf, spawnHarness } from './harness_session.mjs';

const [harness, tableFile, answerFile, callsArg] = process.argv.slice(2);
const calls = Number(callsArg ?? 4);
const body = Buffer.from(`${JSON.stringify(readFileSync(answerFile, 'utf8'))}}}\n`);

const { home, child } = spawnHarness(harness, 'velisk-restore-');
const exited = new Promise((resolve) => child.on('close', resolve));

// The output's lines as lists of the chunks they came in, one list at a time.
let pending = [];
let lineDone = null;
child.stdout.on('data', (chunk) => {
  for (let from = 0; from < chunk.length; ) {
    const eol = chunk.indexOf(10, from);
    if (eol < 0) {
      pending.push(from === 0 ? chunk : chunk.subarray(from));
      return;
    }
    pending.push(chunk.subarray(from, eol));
    const at = process.hrtime.bigint();
    const cpu = cpuSecondsOf(child.pid);
    const parts = pending;
    pending = [];
    from = eol + 1;
    lineDone?.({ parts, at, cpu });
  }
});

// The reply to call `id`, its parts as they came, and when its end was read;
// lines of progress or events before it are passed over.
function replyOf(id) {
  const head = Buffer.from(`{"id":${id},`);
  return new Promise((resolve) => {
    lineDone = (line) => {
      // The line's start, which a chunk may have cut.
      const first = [];
      for (let k = 0, n = 0; k < line.parts.length && n < head.length; n += line.parts[k++].length) first.push(line.parts[k]);
      const start = Buffer.concat(first).subarray(0, head.length);
      if (head.equals(start)) {
        lineDone = null;
        resolve(line);
      }
    };
  });
}

let nextId = 0;
// {reply, seconds, cpuSeconds, bytes, parts} of a call that must succeed.
async function call(cmd, args, argsBody) {
  const id = ++nextId;
  const request = argsBody
    ? Buffer.from(`{"id":${id},"cmd":${JSON.stringify(cmd)},"args":{"${args}":`)
    : Buffer.from(`${JSON.stringify({ id, cmd, args })}\n`);
  const answer = replyOf(id);
  const cpuBefore = cpuSecondsOf(child.pid);
  const sent = process.hrtime.bigint();
  child.stdin.write(request);
  if (argsBody) child.stdin.write(argsBody);
  const { parts, at, cpu } = await answer;
  const line = Buffer.concat(parts);
  const reply = JSON.parse(line.toString('utf8'));
  if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply.error)}`);
  return { result: reply.result, seconds: Number(at - sent) / 1e9, cpuSeconds: cpu - cpuBefore, bytes: line.length + 1 };
}

try {
  await call('__admit', { list: 'read', path: tableFile });
  const imported = await call('table_import', { path: tableFile });
  const seconds = [];
  const cpu = [];
  let replaced = 0;
  let replyBytes = 0;
  let textSha256 = null;
  for (let i = 0; i < calls; ++i) {
    const r = await call('reidentify_text', 'text', body);
    seconds.push(r.seconds);
    cpu.push(r.cpuSeconds);
    replaced = r.result.replaced;
    replyBytes = r.bytes;
    const sha = createHash('sha256').update(r.result.text).digest('hex');
    if (textSha256 !== null && sha !== textSha256) throw new Error('the calls restored different texts');
    textSha256 = sha;
  }
  const peakKiB = peakKiBOf(child.pid);
  child.stdin.end();
  await exited;
  console.log(JSON.stringify({
    importSeconds: imported.seconds,
    importCpuSeconds: imported.cpuSeconds,
    tableSize: imported.result.count,
    calls: seconds,
    cpu,
    replaced,
    replyBytes,
    textSha256,
    peakKiB,
  }));
} catch (e) {
  child.kill();
  console.error(String(e.message ?? e));
  process.exitCode = 1;
} finally {
  rmSync(home, { recursive: true, force: true });
}
