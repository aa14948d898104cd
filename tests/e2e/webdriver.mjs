// A small W3C WebDriver client for WebKitWebDriver, on Node's own fetch. It
// starts the driver in its own process group, so that the driver, the program
// it launches and WebKit's helper processes can all be ended together.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';

export const REQUEST_TIMEOUT_MS = 15000;

export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Whether a process of the group `pgid` still runs (one dead and not yet
// reaped does not).
function groupRuns(pgid) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    // After the command's name: state, parent, process group.
    const [state, , group] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(group) === pgid && state !== 'Z') return true;
  }
  return false;
}

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`WebDriver ${status}: ${value?.error ?? ''} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.value = value;
  }
}

export class Driver {
  static async start({ env } = {}) {
    const port = await freePort();
    const binary = process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver';
    const child = spawn(binary, [`--port=${port}`, '--host=127.0.0.1'], {
      detached: true,
      stdio: ['ignore', 'ignore', 'pipe'],
      env: { ...process.env, ...env },
    });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    driver.stderr = () => stderr;
    const deadline = Date.now() + 10000;
    for (;;) {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${stderr}`);
      try {
        const status = await driver.request('GET', '/status', undefined, 1000);
        if (status?.ready) return driver;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) {
        driver.kill();
        throw new Error(`WebKitWebDriver did not become ready: ${stderr}`);
      }
      await delay(50);
    }
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
    this.session = null;
  }

  async request(method, path, body, timeoutMs = REQUEST_TIMEOUT_MS) {
    const response = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const text = await response.text();
    const json = text ? JSON.parse(text) : {};
    if (!response.ok) throw new WebDriverError(response.status, json.value);
    return json.value;
  }

  async newSession(binary, args, timeoutMs = 30000) {
    const value = await this.request(
      'POST',
      '/session',
      { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } } },
      timeoutMs,
    );
    this.session = value.sessionId;
    return value;
  }

  // A command of the current session: cmd('GET', '/url').
  cmd(method, path, body, timeoutMs) {
    return this.request(method, `/session/${this.session}${path}`, body, timeoutMs);
  }

  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, args = []) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  // Polls `script` until it returns a truthy value; its last value is returned.
  async waitFor(script, { timeoutMs = 10000, what = script } = {}) {
    const deadline = Date.now() + timeoutMs;
    let value;
    for (;;) {
      try {
        value = await this.execute(script);
        if (value) return value;
      } catch {
        // the page may still be loading
      }
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last value ${JSON.stringify(value)})`);
      await delay(50);
    }
  }

  async endSession() {
    if (!this.session) return;
    const id = this.session;
    this.session = null;
    await this.request('DELETE', `/session/${id}`, undefined, 5000);
  }

  // Ends the driver and every process it started, and waits until they have
  // ended: a program still ending keeps its name on the session bus, and a
  // start meanwhile would be handed to its window.
  async stop(timeoutMs = 10000) {
    this.kill();
    const deadline = Date.now() + timeoutMs;
    while (groupRuns(this.child.pid)) {
      if (Date.now() > deadline) throw new Error(`the driver's processes (group ${this.child.pid}) did not end`);
      await delay(50);
    }
  }

  // Ends the driver and every process it started.
  kill() {
    try {
      process.kill(-this.child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}
