// One velisk-harness session for the benchmark drivers: a fresh home, calls
// answered in order of their ids, each timed from its request to its reply
// in wall time and in the harness's CPU time (user + system, all its threads,
// from /proc), and (when measured) the program's peak memory.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;

// CPU seconds a process has used so far, its ended threads included.
export function cpuSecondsOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // After the name in parentheses: state is field 3, utime 14, stime 15.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
  } catch {
    return NaN;
  }
}

// The peak resident memory of a running process in KiB, or null.
export function peakKiBOf(pid) {
  try {
    const found = /^VmHWM:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return found ? Number(found[1]) : null;
  } catch {
    return null;
  }
}

// The harness started in a fresh home, its standard input and output piped.
export function spawnHarness(harness, prefix = 'velisk-bench-') {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const child = spawn(harness, [], {
    env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), GSETTINGS_BACKEND: 'memory' },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  return { home, child };
}

// `peak`: close() reports the harness's peak resident memory in KiB, read
// once its last reply is in.
export function startHarness(harness, { peak = false, prefix = 'velisk-bench-' } = {}) {
  const { home, child } = spawnHarness(harness, prefix);
  const exited = new Promise((resolve) => child.on('close', resolve));
  const waiting = new Map();
  let nextId = 0;
  createInterface({ input: child.stdout }).on('line', (line) => {
    const at = process.hrtime.bigint();
    // Progress messages are not parsed: only the replies matter here.
    if (!line.startsWith('{"id":')) return;
    const cpu = cpuSecondsOf(child.pid);
    const reply = JSON.parse(line);
    const w = waiting.get(reply.id);
    if (w) {
      waiting.delete(reply.id);
      w({ reply, at, cpu });
    }
  });

  return {
    home,
    // The harness's process.
    pid: child.pid,
    // {result, seconds, cpuSeconds} of a call that must succeed. The request
    // is written out before the clocks start: a long one takes a while to
    // make, on this side.
    call(cmd, args) {
      const id = ++nextId;
      const line = JSON.stringify({ id, cmd, args }) + '\n';
      const sent = process.hrtime.bigint();
      const cpuBefore = cpuSecondsOf(child.pid);
      const answer = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(line);
      return answer.then(({ reply, at, cpu }) => {
        if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply.error)}`);
        return { result: reply.result, seconds: Number(at - sent) / 1e9, cpuSeconds: cpu - cpuBefore };
      });
    },
    // Ends the session once its replies are in; the peak in KiB, or null.
    async close() {
      const kib = peak ? peakKiBOf(child.pid) : null;
      child.stdin.end();
      await exited;
      return kib;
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
