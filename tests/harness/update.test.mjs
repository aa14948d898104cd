// The update check and install over real HTTPS on the loopback: a test CA and
// server certificate made with openssl for this run, a Node server with the
// feed's manifest and a package signed with a fresh minisign key, and the
// update commands' bodies on libcurl (velisk-update-probe, which takes the CA;
// the program never does). Without a feed, the product's commands answer
// `updaterNotConfigured` before any network access (through the harness).
// A CONNECT proxy of the test's own, named in GNOME's proxy settings (GLib's
// keyfile settings backend, read by GIO's GNOME resolver in the probe), shows
// that the desktop, not the environment, chooses the proxy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:https';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { replies } from './client.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const probe = join(dirname(process.env.VELISK_HARNESS ?? ''), 'velisk-update-probe');
const installer = readFileSync(join(here, '../fixtures/update/installer.sh'));
const work = mkdtempSync(join(tmpdir(), 'velisk-update-'));
const notAllowedHost = { code: 'update', detail: 'mise à jour impossible : adresse de téléchargement non autorisée' };
const updateError = (text) => ({ code: 'update', detail: `mise à jour impossible : ${text}` });

// ---- certificates: a CA of this run and a server certificate for 127.0.0.1
function makeCertificates() {
  const ssl = (...args) => execFileSync('openssl', args, { cwd: work, stdio: 'pipe' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  ssl('req', '-x509', ...ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Velisk test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign');
  ssl('req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  writeFileSync(join(work, 'server.ext'),
    'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  ssl('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-out', 'server.pem', '-days', '2', '-extfile', 'server.ext');
  return { key: readFileSync(join(work, 'server.key')), cert: readFileSync(join(work, 'server.pem')) };
}

// ---- minisign, as the release tool writes it
const b64 = (buf) => Buffer.from(buf).toString('base64');
function makeSigner(keyId = Buffer.from('0102030405060708', 'hex')) {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyLine = b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]));
  return {
    pubkey: b64(`untrusted comment: minisign public key ${keyId.toString('hex').toUpperCase()}\n${keyLine}\n`),
    sign(file, comment) {
      const hash = createHash('blake2b512').update(file).digest();
      const signature = sign(null, hash, privateKey);
      const global = sign(null, Buffer.concat([signature, Buffer.from(comment)]), privateKey);
      return `untrusted comment: signature from minisign secret key\n${b64(Buffer.concat([Buffer.from('ED'), keyId, signature]))}\n` +
        `trusted comment: ${comment}\n${b64(global)}\n`;
    },
  };
}
const signer = makeSigner();

// ---- the server: a route table set by each test, and the requests it saw
let server;
let port;
let routes = new Map();
let requests = [];
const origin = () => `https://127.0.0.1:${port}`;
const feedUrl = () => `${origin()}/velisk/latest.json`;

function route(path, handler) {
  routes.set(path, handler);
}
const body = (bytes, { type = 'application/octet-stream', status = 200, length = true } = {}) => (req, res) => {
  const headers = { 'content-type': type };
  if (length) headers['content-length'] = String(bytes.length);
  res.writeHead(status, headers);
  res.end(bytes);
};
// Sends the bytes in three writes without a Content-Length (chunked).
const chunked = (bytes) => async (req, res) => {
  res.writeHead(200, { 'content-type': 'application/octet-stream' });
  const third = Math.ceil(bytes.length / 3);
  for (let i = 0; i < 3; i++) {
    res.write(bytes.subarray(i * third, (i + 1) * third));
    await new Promise((r) => setTimeout(r, 30));
  }
  res.end();
};

// Sends the first bytes at once, then one byte every 200 ms: a feed that never
// stops yet never gets anywhere. After `upTo` ms (far beyond the client's
// bounds in these tests) it sends the rest, so a client without bounds ends too.
const trickle = (bytes, { type = 'application/octet-stream', head = 16, upTo = 6000 } = {}) => async (req, res) => {
  res.writeHead(200, { 'content-type': type });
  res.write(bytes.subarray(0, head));
  const end = Date.now() + upTo;
  let sent = head;
  while (sent < bytes.length && Date.now() < end && !res.destroyed) {
    await new Promise((r) => setTimeout(r, 200));
    res.write(bytes.subarray(sent, ++sent));
  }
  if (!res.destroyed) res.end(bytes.subarray(sent));
};

// A release 9.0.0 (newer than any build here), its package on the feed's host.
function release({ version = '9.0.0', file = `velisk-${version}-installer`, bytes = installer,
  signedVersion = version, signedFile = file, url = `${origin()}/velisk/${file}`, size = bytes.length,
  notes = 'Corrections' } = {}) {
  const signature = signer.sign(bytes, `timestamp:1700000000\tfile:${signedFile}\tversion:${signedVersion}`);
  const manifest = { version, file, url, size, notes, signature };
  route('/velisk/latest.json', body(Buffer.from(JSON.stringify(manifest)), { type: 'application/json' }));
  return manifest;
}

// ---- the proxy: an HTTP CONNECT proxy that tunnels to this machine only, and
// the tunnels it was asked for
let proxy;
let proxyPort;
let tunnels = [];

function startProxy() {
  proxy = createHttpServer((req, res) => {
    res.writeHead(405);
    res.end();
  });
  proxy.on('connect', (req, client, head) => {
    tunnels.push(req.url);
    const [host, target] = req.url.split(':');
    if (host !== '127.0.0.1') {
      client.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    const upstream = connect(Number(target), '127.0.0.1', () => {
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
  });
  return new Promise((r) => proxy.listen(0, '127.0.0.1', () => r((proxyPort = proxy.address().port))));
}

// GNOME's proxy settings as the probe's GIO reads them: GLib's keyfile
// backend under the run's own configuration folder, in a GNOME session.
function gnomeProxyEnv(dir, settings) {
  const folder = join(dir, 'config', 'glib-2.0', 'settings');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'keyfile'), settings);
  return { GSETTINGS_BACKEND: 'keyfile', XDG_CONFIG_HOME: join(dir, 'config'), XDG_CURRENT_DESKTOP: 'GNOME' };
}

// Whether the probe was built with the desktop's proxy resolver: a build
// without the desktop answers 4, before any network access.
const probeHasDesktop = () => spawnSync(probe, ['check', '', '', '', '--desktop-proxy']).status === 3;

before(async () => {
  await startProxy();
  const tls = makeCertificates();
  server = createServer(tls, async (req, res) => {
    requests.push(req.url);
    const handler = routes.get(req.url);
    if (!handler) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    await handler(req, res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  port = server.address().port;
});

after(() => {
  server?.close();
  proxy?.close();
  rmSync(work, { recursive: true, force: true });
});

// Runs the probe; gives its exit code, its events, its outcome line and the
// marker the installer writes (waited for a moment: the installer runs on
// after the probe has ended).
let runs = 0;
async function run(mode, { pubkey = signer.pubkey, ca = join(work, 'ca.pem'), maxBytes, feed = feedUrl(),
  options = [], env: more = () => ({}) } = {}) {
  const dir = join(work, `run-${++runs}`);
  const tmp = join(dir, 'tmp');
  execFileSync('mkdir', ['-p', tmp]);
  const marker = join(dir, 'marker');
  const args = [mode, feed, pubkey, ca, ...(maxBytes ? [String(maxBytes)] : []), ...options];
  const env = { ...process.env, TMPDIR: tmp, VELISK_TEST_MARKER: marker, no_proxy: '*', ...more(dir) };
  for (const [k, v] of Object.entries(env)) if (v === undefined) delete env[k];
  const { code, out } = await new Promise((resolve, reject) => {
    const child = spawn(probe, args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (d) => (text += d));
    child.on('error', reject);
    child.on('exit', (c) => resolve({ code: c, out: text }));
  });
  const lines = out.split('\n').filter((l) => l).map((l) => JSON.parse(l));
  if (code === 0) for (let i = 0; i < 100 && !existsSync(marker); i++) await new Promise((r) => setTimeout(r, 50));
  return {
    code,
    events: lines.filter((l) => 'event' in l),
    outcome: lines.find((l) => 'ok' in l),
    marker: existsSync(marker) ? readFileSync(marker, 'utf8') : null,
    leftovers: readdirSync(tmp),
    tmp,
  };
}

function reset() {
  routes = new Map();
  requests = [];
  tunnels = [];
}

test('a signed newer release is reported with the running version', async () => {
  reset();
  release();
  const r = await run('check');
  assert.equal(r.code, 3);
  assert.equal(r.outcome.ok, true, JSON.stringify(r.outcome));
  assert.equal(r.outcome.result.version, '9.0.0');
  assert.equal(r.outcome.result.current, '1.3.0');
  assert.equal(r.outcome.result.notes, 'Corrections');
  assert.deepEqual(requests, ['/velisk/latest.json']);
});

test('the feed offering an older or the same version is no update', async () => {
  reset();
  release({ version: '0.0.1' });
  assert.deepEqual((await run('check')).outcome, { ok: true, result: null });
  const install = await run('install');
  assert.deepEqual(install.outcome, { ok: true, result: null });
  assert.deepEqual(requests, ['/velisk/latest.json', '/velisk/latest.json']);
});

test('install looks at the feed again: a release withdrawn since the check is not installed', async () => {
  reset();
  const m = release();
  assert.equal((await run('check')).outcome.result.version, '9.0.0');
  release({ version: '0.0.1' });
  route(`/velisk/${m.file}`, body(installer));
  const r = await run('install');
  assert.deepEqual(r.outcome, { ok: true, result: null });
  assert.equal(r.marker, null);
  assert.deepEqual(requests, ['/velisk/latest.json', '/velisk/latest.json']);
});

test('the good package is verified, written to a private folder and started from there, once', async () => {
  reset();
  const m = release();
  // A second request of the package would get other bytes: only one is made.
  let served = 0;
  route(`/velisk/${m.file}`, (req, res) => {
    const bytes = served++ === 0 ? installer : Buffer.from(installer.toString().replace('genuine', 'swapped'));
    body(bytes)(req, res);
  });
  const r = await run('install');
  assert.equal(r.code, 0, JSON.stringify(r.outcome));
  assert.equal(r.outcome, undefined);
  assert.ok(r.marker, 'the installer ran');
  const [genuine, path, mode] = r.marker.trim().split('\n');
  assert.equal(genuine, 'installer: genuine');
  assert.equal(mode, 'mode: 700');
  const started = path.slice('path: '.length);
  assert.match(started, new RegExp(`^${r.tmp}/velisk-update-[^/]{6}/velisk-installer$`));
  assert.equal(statSync(dirname(started)).mode & 0o777, 0o700);
  assert.deepEqual(readFileSync(started), installer);
  assert.deepEqual(requests, ['/velisk/latest.json', `/velisk/${m.file}`]);
  assert.ok(r.events.length >= 1);
  for (const e of r.events) {
    assert.equal(e.event, 'update-progress');
    assert.equal(e.payload.total, installer.length);
  }
  assert.equal(r.events.at(-1).payload.downloaded, installer.length);
});

// Each case: the setup of the feed, then what install answers; no installer starts
// and nothing is left in the temporary folder.
const refusals = [
  {
    name: 'a package whose bytes are not the signed ones',
    setup() {
      const m = release();
      const other = Buffer.from(installer.toString().replace('genuine', 'altered'));
      route(`/velisk/${m.file}`, body(other));
    },
    error: updateError('signature du paquet invalide'),
  },
  {
    name: 'a signature made with another key',
    setup() {
      const m = release();
      m.signature = makeSigner().sign(installer, `timestamp:1\tfile:${m.file}\tversion:${m.version}`);
      route('/velisk/latest.json', body(Buffer.from(JSON.stringify(m)), { type: 'application/json' }));
      route(`/velisk/${m.file}`, body(installer));
    },
    error: updateError('commentaire signé invalide'),
    requested: ['/velisk/latest.json'],
  },
  {
    name: 'a package answered 404',
    setup() {
      release();
    },
    error: updateError('le serveur a répondu HTTP 404'),
  },
  {
    name: 'a package larger than the cap, as the manifest says',
    setup() {
      const m = release({ bytes: Buffer.concat([installer, Buffer.alloc(4096, 0x23)]) });
      route(`/velisk/${m.file}`, body(Buffer.concat([installer, Buffer.alloc(4096, 0x23)])));
    },
    maxBytes: 1024,
    error: updateError('paquet trop volumineux'),
    requested: ['/velisk/latest.json'],
  },
  {
    name: 'a package that grows past the size the manifest gives, without a Content-Length',
    setup() {
      const m = release();
      route(`/velisk/${m.file}`, chunked(Buffer.concat([installer, Buffer.alloc(8192, 0x23)])));
    },
    error: updateError('téléchargement trop volumineux'),
  },
  {
    name: 'an older signed package offered as newer',
    setup() {
      const old = release({ version: '0.0.1' });
      release({ version: '9.0.0', file: old.file, signedVersion: '0.0.1' });
      route(`/velisk/${old.file}`, body(installer));
    },
    error: updateError('la signature ne porte pas sur la version proposée'),
    requested: ['/velisk/latest.json'],
  },
  {
    name: 'a signed package offered under another file name',
    setup() {
      const m = release({ file: 'velisk-9.0.0-installer', signedFile: 'velisk-8.0.0-installer' });
      route(`/velisk/${m.file}`, body(installer));
    },
    error: updateError('la signature ne porte pas sur le fichier proposé'),
    requested: ['/velisk/latest.json'],
  },
  {
    name: 'a package redirected to another host',
    setup() {
      const m = release();
      route(`/velisk/${m.file}`, (req, res) => {
        res.writeHead(302, { location: `https://localhost:${port}/elsewhere` });
        res.end();
      });
      route('/elsewhere', body(installer));
    },
    error: updateError('redirection refusée (HTTP 302)'),
  },
  {
    name: 'a package on another host',
    setup() {
      release({ url: `https://localhost:${port}/velisk/velisk-9.0.0-installer` });
      route('/velisk/velisk-9.0.0-installer', body(installer));
    },
    error: notAllowedHost,
    requested: ['/velisk/latest.json'],
  },
  {
    name: 'a package over plain HTTP on the feed host',
    setup() {
      release({ url: `http://127.0.0.1:${port}/velisk/velisk-9.0.0-installer` });
    },
    error: notAllowedHost,
    requested: ['/velisk/latest.json'],
  },
  {
    name: 'a manifest answered 404',
    setup() {},
    error: updateError('le serveur a répondu HTTP 404'),
    requested: ['/velisk/latest.json'],
  },
];

for (const c of refusals) {
  test(`refused: ${c.name}`, async () => {
    reset();
    c.setup();
    const r = await run('install', { maxBytes: c.maxBytes });
    assert.equal(r.code, 3);
    assert.deepEqual(r.outcome, { ok: false, error: c.error });
    assert.equal(r.marker, null, 'no installer started');
    assert.deepEqual(r.leftovers, [], 'nothing left behind');
    if (c.requested) assert.deepEqual(requests, c.requested);
  });
}

// A feed or a package server that keeps sending a byte now and then is cut
// off; the probe shortens the bounds (30 s for the manifest, 1 KiB/s over a
// minute for the package) so that the cut comes within a second or two.
const trickles = [
  {
    name: 'a manifest that arrives a byte at a time is cut off by its time bound',
    mode: 'check',
    setup() {
      const m = release();
      route('/velisk/latest.json', trickle(Buffer.from(JSON.stringify(m)), { type: 'application/json' }));
    },
    options: ['--manifest-seconds', '1'],
    error: updateError('manifeste non reçu en 1 s'),
  },
  {
    name: 'a package that arrives a byte at a time is cut off by its minimum speed',
    mode: 'install',
    setup() {
      const m = release();
      route(`/velisk/${m.file}`, trickle(installer));
    },
    options: ['--min-speed', '64/1'],
    error: updateError('téléchargement trop lent : moins de 64 o/s pendant 1 s'),
  },
];

for (const c of trickles) {
  test(`slow: ${c.name}`, async () => {
    reset();
    c.setup();
    const r = await run(c.mode, { options: c.options });
    assert.equal(r.code, 3);
    assert.deepEqual(r.outcome, { ok: false, error: c.error });
    assert.equal(r.marker, null, 'no installer started');
    assert.deepEqual(r.leftovers, [], 'nothing left behind');
  });
}

// Each case: GNOME's proxy settings and the environment's, then the tunnels
// the proxy was asked for while the release is installed.
const proxyCases = [
  {
    name: 'the proxy of GNOME\'s settings carries both requests, though no_proxy in the environment says none',
    settings: () => "[system/proxy]\nmode='manual'\nignore-hosts=[]\n\n" +
      `[system/proxy/https]\nhost='127.0.0.1'\nport=${proxyPort}\n`,
    env: () => ({}),
    tunnels: () => [`127.0.0.1:${port}`, `127.0.0.1:${port}`],
  },
  {
    name: 'no proxy in GNOME\'s settings: the environment\'s https_proxy is not used',
    settings: () => "[system/proxy]\nmode='none'\n",
    env: () => ({ no_proxy: undefined, https_proxy: `http://127.0.0.1:${proxyPort}` }),
    tunnels: () => [],
  },
];

const withoutDesktop = !probeHasDesktop() && 'the probe was built without the desktop';
for (const c of proxyCases) {
  test(`desktop proxy: ${c.name}`, { skip: withoutDesktop }, async () => {
    reset();
    const m = release();
    route(`/velisk/${m.file}`, body(installer));
    const r = await run('install', {
      options: ['--desktop-proxy'],
      env: (dir) => ({ ...gnomeProxyEnv(dir, c.settings()), ...c.env() }),
    });
    assert.equal(r.code, 0, JSON.stringify(r.outcome));
    assert.ok(r.marker, 'the installer ran');
    assert.deepEqual(requests, ['/velisk/latest.json', `/velisk/${m.file}`]);
    assert.deepEqual(tunnels, c.tunnels());
  });
}

test('download progress without a Content-Length gives total null and a growing count', async () => {
  reset();
  const m = release();
  const other = Buffer.from(installer.toString().replace('genuine', 'altered'));
  route(`/velisk/${m.file}`, chunked(other));
  const r = await run('install');
  assert.deepEqual(r.outcome, { ok: false, error: updateError('signature du paquet invalide') });
  assert.ok(r.events.length >= 1);
  let last = 0;
  for (const e of r.events) {
    assert.equal(e.payload.total, null);
    assert.ok(e.payload.downloaded > last);
    last = e.payload.downloaded;
  }
  assert.equal(last, other.length);
});

test('the server certificate is verified: without the test CA nothing is fetched', async () => {
  reset();
  release();
  const r = await run('check', { ca: '' });
  assert.equal(r.outcome.ok, false);
  assert.equal(r.outcome.error.code, 'update');
  assert.match(r.outcome.error.detail, /^mise à jour impossible : échec de la connexion : /);
  assert.deepEqual(requests, []);
});

test('a feed that is not HTTPS is not asked', async () => {
  reset();
  const r = await run('check', { feed: `http://127.0.0.1:${port}/velisk/latest.json` });
  assert.deepEqual(r.outcome, { ok: false, error: updateError('adresse non HTTPS refusée') });
});

test('a build without a feed answers updaterNotConfigured to both commands', async () => {
  const notConfigured = { code: 'updaterNotConfigured', detail: 'mises à jour pas encore configurées' };
  const [check, install] = await replies([{ cmd: 'update_check' }, { cmd: 'update_install' }]);
  assert.deepEqual(check.error, notConfigured);
  assert.deepEqual(install.error, notConfigured);
});
