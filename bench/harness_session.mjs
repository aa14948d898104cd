// One velisk-harness session for the benchmark drivers: a fresh home, calls
// answered in order of their ids, each timed from its request to its reply,
// and (when measured) the program's peak memory through /usr/bin/time -v.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

// `peak`: run the harness under /usr/bin/time -v, so that close() reports its
// peak resident memory in KiB.
export function startHarness(harness, { peak = false, prefix = 'velisk-bench-' } = {}) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const timeFile = join(home, 'time.txt');
  const [program, args] = peak ? ['/usr/bin/time', ['-v', '-o', timeFile, harness]] : [harness, []];
  const child = spawn(program, args, {
    env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), GSETTINGS_BACKEND: 'memory' },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.on('close', resolve));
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

  return {
    home,
    // The harness's process (under /usr/bin/time when `peak`, time's own).
    pid: child.pid,
    // {result, seconds} of a call that must succeed.
    call(cmd, args) {
      const id = ++nextId;
      const sent = process.hrtime.bigint();
      const answer = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
      return answer.then(({ reply, at }) => {
        if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply.error)}`);
        return { result: reply.result, seconds: Number(at - sent) / 1e9 };
      });
    },
    // Ends the session once its replies are in; the peak in KiB, or null.
    async close() {
      child.stdin.end();
      await exited;
      if (!peak) return null;
      const found = /Maximum resident set size \(kbytes\): (\d+)/.exec(readFileSync(timeFile, 'utf8'));
      return found ? Number(found[1]) : null;
    },
    // After a failure: stops the harness and leaves nothing behind.
    kill() {
      child.kill();
    },
    remove() {
      rmSync(home, { recursive: true, force: true });
    },
  };
}
