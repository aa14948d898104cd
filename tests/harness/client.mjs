// Drives velisk-harness: sends JSON lines, collects its answers.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const harnessPath = process.env.VELISK_HARNESS;

// A temporary home so that every run starts with empty XDG folders.
export function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'velisk-harness-'));
  return { XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), home };
}

// Sends `calls` ({cmd, args} or raw strings), closes the input and resolves once
// the harness exits, with its replies by id, its events and its channel messages.
// An aborted `signal` ends the harness.
export function runHarness(calls, { env = freshHome(), signal } = {}) {
  if (!harnessPath) throw new Error('VELISK_HARNESS is not set');
  return new Promise((resolve, reject) => {
    const child = spawn(harnessPath, [], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'], signal });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('error', reject);
    child.on('close', (code) => {
      const lines = out.split('\n').filter((l) => l.length > 0).map((l) => JSON.parse(l));
      const replies = new Map();
      for (const l of lines) if ('ok' in l) replies.set(l.id, l);
      resolve({
        code,
        stderr: err,
        lines,
        replies,
        events: lines.filter((l) => 'event' in l),
        channels: lines.filter((l) => 'channel' in l),
      });
    });
    let id = 0;
    for (const c of calls) {
      const line = typeof c === 'string' ? c : JSON.stringify({ id: ++id, cmd: c.cmd, args: c.args ?? {} });
      child.stdin.write(line + '\n');
    }
    child.stdin.end();
  });
}

// The replies of the calls in order (ids 1..n).
export async function replies(calls, options) {
  const run = await runHarness(calls, options);
  return calls.map((_, i) => run.replies.get(i + 1));
}
