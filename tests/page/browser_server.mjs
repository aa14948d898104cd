// One Chromium for a whole run of the page tests. Launching a browser costs
// seconds of a loaded machine, once per test file; under ctest a fixture
// starts one browser server, every test file connects to it, and a last test
// stops it:
//   node tests/page/browser_server.mjs start FILE   (writes FILE: {wsEndpoint, pid})
//   node tests/page/browser_server.mjs stop FILE
// A test file finds FILE through VELISK_BROWSER_SERVER; without it (a file
// run alone with `node --test`) it launches a browser of its own.
//
// The server goes with the process that started it (ctest) and with its
// browser: a browser that dies takes FILE with it, so that the test files
// that come after fail saying so, and the ones connected fail at once.
import { spawn } from 'node:child_process';
import { closeSync, openSync, readFileSync, renameSync, unlinkSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const LAUNCH = {
  executablePath: process.env.VELISK_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
};
// Generous: a loaded machine can take this long to answer; past it the
// server is taken for gone rather than waited for.
const CONNECT_MS = 60_000;
const START_MS = 120_000;
const STOP_MS = 30_000;
const POLL_MS = 50;

// Loaded when needed: stopping the server has no use for it.
const playwright = () => import('playwright-core').then((module) => module.chromium);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function readServer(file) {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

// Whether `pid` is a server of FILE still: a file left by a server that was
// killed outright may name a process that has since taken its number (and a
// server that ended but was not reaped yet has no command line).
function serving(pid, file) {
  try {
    const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    return args.includes(fileURLToPath(import.meta.url)) && args.includes('serve') && args.includes(file);
  } catch {
    return false;
  }
}

// Waits until `condition()` holds, checking every POLL_MS, for `ms` at most.
async function until(condition, ms, what) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(POLL_MS);
  }
}

// The browser of a test file: the run's server when there is one, else a
// browser launched by `launch()`.
export async function connectBrowser(launch) {
  const file = process.env.VELISK_BROWSER_SERVER;
  if (!file) return launch();
  const server = readServer(file);
  if (!server) {
    throw new Error(`no shared browser: ${file} is missing or unreadable (ctest's page.server.start starts it; ` +
      'a browser that died removes it). Unset VELISK_BROWSER_SERVER to launch one per test file.');
  }
  try {
    return await (await playwright()).connect(server.wsEndpoint, { timeout: CONNECT_MS });
  } catch (error) {
    throw new Error(`the shared browser of ${file} (process ${server.pid}) does not answer: ${error.message}`);
  }
}

async function start(file) {
  const running = readServer(file);
  if (running && serving(running.pid, file)) {
    // A repeated start in one run: the server is there already if it answers.
    try {
      const browser = await (await playwright()).connect(running.wsEndpoint, { timeout: CONNECT_MS });
      await browser.close();
      return;
    } catch {
      process.kill(running.pid, 'SIGTERM');
      await until(() => !serving(running.pid, file), STOP_MS, `the old server ${running.pid} to stop`);
    }
  }
  try {
    unlinkSync(file);
  } catch {
    // Not there.
  }
  // Its output goes to a file: ctest waits for every holder of a test's own
  // output to let go of it before the test ends.
  const log = openSync(`${file}.log`, 'w');
  const server = spawn(process.execPath, [fileURLToPath(import.meta.url), 'serve', file, String(process.ppid)], {
    detached: true,
    stdio: ['ignore', log, log],
  });
  closeSync(log);
  let exited = null;
  server.on('exit', (code, signal) => (exited = signal ?? code));
  await until(() => readServer(file) !== null || exited !== null, START_MS, 'the browser server');
  if (exited !== null) throw new Error(`the browser server ended (${exited}) before it was up; see ${file}.log`);
  server.unref();
  console.log(`browser server ${readServer(file).pid} at ${readServer(file).wsEndpoint}`);
}

// User and system seconds of this process and of its children that ended (the
// browser), as ctest's own measure cannot see a process it did not start.
function cpuSeconds() {
  try {
    const fields = readFileSync('/proc/self/stat', 'utf8').split(') ')[1].split(' ');
    const ticks = fields.slice(11, 15).map(Number);
    const user = (ticks[0] + ticks[2]) / 100;
    const system = (ticks[1] + ticks[3]) / 100;
    return `user ${user.toFixed(1)} s, system ${system.toFixed(1)} s`;
  } catch {
    return 'unknown';
  }
}

async function serve(file, watched) {
  const server = await (await playwright()).launchServer({ ...LAUNCH, handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false });
  let leaving = false;
  const leave = async (code, why) => {
    if (leaving) return;
    leaving = true;
    console.log(`stopping: ${why}`);
    try {
      if (readServer(file)?.pid === process.pid) unlinkSync(file);
    } catch {
      // Gone already.
    }
    await server.close().catch(() => {});
    console.log(`processor time of the server and its browser: ${cpuSeconds()}`);
    process.exit(code);
  };
  server.process().on('exit', () => {
    leave(1, 'the browser exited');
  });
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => leave(0, signal));
  // Nothing outlives the run that started it, however that run ends.
  setInterval(() => {
    if (!alive(watched)) leave(0, `process ${watched} that started it is gone`);
  }, 1000);
  const partial = `${file}.${process.pid}.part`;
  writeFileSync(partial, JSON.stringify({ wsEndpoint: server.wsEndpoint(), pid: process.pid }));
  renameSync(partial, file);
}

async function stop(file) {
  const server = readServer(file);
  if (!server) return;
  if (serving(server.pid, file)) {
    process.kill(server.pid, 'SIGTERM');
    await until(() => !serving(server.pid, file), STOP_MS, `the browser server ${server.pid} to stop`);
  }
  try {
    unlinkSync(file);
  } catch {
    // The server removed it.
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [command, file, watched] = process.argv.slice(2);
  const commands = { start: () => start(file), stop: () => stop(file), serve: () => serve(file, Number(watched)) };
  if (!file || !commands[command]) {
    console.error('usage: node tests/page/browser_server.mjs start|stop FILE');
    process.exit(2);
  }
  await commands[command]();
}
