// One harness kept running across calls, for tests whose calls must wait for
// each other (an asynchronous command's reply before the next call).
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { freshHome, harnessPath } from './client.mjs';

export class Session {
  // `limitKiB` bounds the harness's address space (through prlimit, so that
  // the limit is the harness's alone).
  constructor({ env = freshHome(), limitKiB } = {}) {
    if (!harnessPath) throw new Error('VELISK_HARNESS is not set');
    const [file, args] = limitKiB ? ['prlimit', [`--as=${limitKiB * 1024}`, '--', harnessPath]] : [harnessPath, []];
    this.child = spawn(file, args, { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
    this.nextId = 0;
    this.waiting = new Map();
    this.events = [];
    // Called with each channel message ({channel, message}), in order.
    this.onChannel = null;
    this.exited = new Promise((resolve) => this.child.on('close', resolve));
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      const msg = JSON.parse(line);
      if ('event' in msg) this.events.push(msg);
      if ('channel' in msg) this.onChannel?.(msg);
      const w = this.waiting.get(msg.id);
      if ('ok' in msg && w) {
        this.waiting.delete(msg.id);
        w(msg);
      }
    });
  }

  // The reply line of one call: {id, ok, result} or {id, ok, error}.
  call(cmd, args = {}) {
    const id = ++this.nextId;
    const reply = new Promise((resolve) => this.waiting.set(id, resolve));
    this.child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    return reply;
  }

  // The result of a call that must succeed.
  async ok(cmd, args = {}) {
    const r = await this.call(cmd, args);
    if (!r.ok) throw new Error(`${cmd} failed: ${JSON.stringify(r.error)}`);
    return r.result;
  }

  async close() {
    this.child.stdin.end();
    return this.exited;
  }
}

// Runs `body` with a fresh session and closes it afterwards.
export async function withSession(body, options) {
  const s = new Session(options);
  try {
    return await body(s);
  } finally {
    await s.close();
  }
}
