// Documents: load_text, open_files, close_doc, and the admission of the paths they read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { replies } from './client.mjs';
import { withSession } from './session.mjs';

const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });
const notAllowed = { code: 'pathNotAllowed', detail: "fichier non choisi par l'utilisateur pendant cette session" };
const missing = { code: 'fileNotFound', detail: 'fichier introuvable' };
const denied = { code: 'permissionDenied', detail: 'accès refusé' };
const admit = (path, list = 'read') => ({ cmd: '__admit', args: { list, path } });
const openFiles = (...paths) => ({ cmd: 'open_files', args: { paths } });
const loadText = (text, name = 'collé') => ({ cmd: 'load_text', args: { text, name } });

function folder() {
  return mkdtempSync(join(tmpdir(), 'velisk-docs-'));
}

function info(over) {
  return {
    id: 1, name: 'collé', size: 0, encoding: 'utf8', encodingLabel: 'UTF-8', eol: 'LF', lines: 0,
    kind: 'text', repaired: 0, normalized: false, ...over,
  };
}

test('load_text describes the pasted text', async () => {
  const cases = [
    ['', {}],
    ['x', { size: 1, lines: 1 }],
    ['x\n', { size: 2, lines: 1 }],
    ['\n', { size: 1, lines: 1 }],
    ['x\ny', { size: 3, lines: 2 }],
    ['x\r\ny\r\n', { size: 6, eol: 'CRLF', lines: 2 }],
    ['x\ny\r\nz', { size: 6, eol: 'mixte', lines: 3 }],
    ['x\ry', { size: 3, eol: 'CR', lines: 2 }],
    ['a\r\rb', { size: 4, eol: 'CR', lines: 3 }],
    ['e\u0301', { size: 3, lines: 1, normalized: true }],
    ['\u00e9', { size: 2, lines: 1 }],
    ['{}', { size: 2, lines: 1, kind: 'json' }],
    ['{', { size: 1, lines: 1 }],
    ['[1,2]x', { size: 6, lines: 1 }],
    ['{"a":1}\n{"a":2}\n', { size: 16, lines: 2, kind: 'json' }],
    [' \r\n\t[1]', { size: 7, eol: 'CRLF', lines: 2, kind: 'json' }],
    ['\u00a0{}', { size: 4, lines: 1 }],
    ['"x"', { size: 3, lines: 1 }],
  ];
  const r = await replies(cases.map(([text]) => loadText(text)));
  assert.deepEqual(
    r.map(strip),
    cases.map(([, over], i) => ({ ok: true, result: info({ id: i + 1, ...over }) })),
  );
});

test('a composed text keeps the byte length of what was pasted and holds the composed form', async () => {
  const r = await replies([
    loadText('Cafe\u0301;x\n', 'accents'),
    { cmd: 'preview', args: { id: 1, split: { separator: { kind: 'semicolon' } } } },
  ]);
  assert.deepEqual(strip(r[0]), { ok: true, result: info({ name: 'accents', size: 9, lines: 1, normalized: true }) });
  assert.deepEqual(r[1].result.rows[0].cells, ['Caf\u00e9', 'x']);
});

test('documents and results draw their ids from one counter, never reused', async () => {
  const dir = folder();
  const file = join(dir, 'a.csv');
  writeFileSync(file, 'a,b\n');
  await withSession(async (s) => {
    assert.equal((await s.ok('load_text', { text: 'x', name: 'a' })).id, 1);
    await s.ok('__admit', { list: 'read', path: file });
    assert.deepEqual((await s.ok('open_files', { paths: [file, file] })).docs.map((d) => d.id), [2, 3]);
    await s.ok('close_doc', { id: 1 });
    assert.equal((await s.ok('load_text', { text: 'y', name: 'b' })).id, 4);
  });
});

test('open_files reports each file on its own, in the order of the paths', async () => {
  const dir = folder();
  const good = join(dir, 'Good.csv');
  const other = join(dir, 'other.csv');
  writeFileSync(good, 'a;b\r\n1;2\r\n');
  writeFileSync(other, 'x');
  const gone = join(dir, 'gone.csv');
  const r = await replies([admit(good), admit(gone), openFiles(other, gone, good, join(dir, 'GOOD.CSV'))]);
  assert.deepEqual(strip(r[2]), {
    ok: true,
    result: {
      docs: [info({ id: 1, name: 'Good.csv', size: 10, eol: 'CRLF', lines: 2 })],
      errors: [['other.csv', notAllowed], ['gone.csv', missing], ['GOOD.CSV', notAllowed]],
    },
  });
});

test('open_files reads the normalised path that it checked', async () => {
  const dir = folder();
  mkdirSync(join(dir, 'sub'));
  const file = join(dir, 'a.txt');
  writeFileSync(file, 'x');
  const r = await replies([
    admit(join(dir, 'sub', '..', 'a.txt')),
    openFiles(`${dir}//./a.txt`, join(dir, 'sub', '..', 'a.txt')),
    openFiles(join(dir, 'sub', 'a.txt')),
  ]);
  assert.deepEqual(r[1].result.docs.map((d) => d.name), ['a.txt', 'a.txt']);
  assert.deepEqual(r[1].result.errors, []);
  assert.deepEqual(r[2].result.errors, [['a.txt', notAllowed]]);
});

test('what is not a regular file is refused at once, and a read failure becomes its error record', async () => {
  const dir = folder();
  const fifo = join(dir, 'pipe');
  execFileSync('mkfifo', [fifo]);
  const locked = join(dir, 'locked.csv');
  const broken = join(dir, 'broken.csv');
  writeFileSync(locked, 'secret');
  writeFileSync(broken, 'data');
  const r = await replies([
    admit(dir), admit(fifo), admit('/dev/zero'), admit('/'), admit(locked), admit(broken),
    { cmd: '__fail_read', args: { path: locked, errno: 13 } },
    { cmd: '__fail_read', args: { path: broken, errno: 5 } },
    openFiles(`${dir}/`, fifo, '/dev/zero', '/', locked, broken),
  ]);
  assert.deepEqual(strip(r[8]), {
    ok: true,
    result: {
      docs: [],
      errors: [
        [dir.split('/').pop(), { code: 'io', detail: "erreur de lecture ou d'écriture : c'est un dossier, pas un fichier" }],
        ['pipe', { code: 'io', detail: "erreur de lecture ou d'écriture : ce n'est pas un fichier ordinaire" }],
        ['zero', { code: 'io', detail: "erreur de lecture ou d'écriture : ce n'est pas un fichier ordinaire" }],
        ['fichier', { code: 'io', detail: "erreur de lecture ou d'écriture : c'est un dossier, pas un fichier" }],
        ['locked.csv', denied],
        ['broken.csv', { code: 'io', detail: "erreur de lecture ou d'écriture : Input/output error (os error 5)" }],
      ],
    },
  });
});

test('each encoding gives its DocInfo', async () => {
  const dir = folder();
  const utf16 = (s, order) => {
    const le = Buffer.from(s, 'utf16le');
    return order === 'be' ? Buffer.from(le).swap16() : le;
  };
  const cases = [
    ['utf8.csv', Buffer.from('caf\u00e9;cr\u00e8me\n'), { encoding: 'utf8', encodingLabel: 'UTF-8', size: 13, lines: 1 }],
    ['bom.csv', Buffer.from('\ufeffa;b\n'), { encoding: 'utf8Bom', encodingLabel: 'UTF-8 (BOM)', size: 7, lines: 1 }],
    ['le.csv', Buffer.concat([Buffer.from([0xff, 0xfe]), utf16('a;b\r\n', 'le')]), { encoding: 'utf16Le', encodingLabel: 'UTF-16 LE', size: 12, eol: 'CRLF', lines: 1 }],
    ['be.csv', Buffer.concat([Buffer.from([0xfe, 0xff]), utf16('a;b\n', 'be')]), { encoding: 'utf16Be', encodingLabel: 'UTF-16 BE', size: 10, lines: 1 }],
    ['le-nobom.csv', utf16('a;b\nc;d\n', 'le'), { encoding: 'utf16LeNoBom', encodingLabel: 'UTF-16 LE (sans BOM)', size: 16, lines: 2 }],
    ['be-nobom.csv', utf16('a;b\nc;d\n', 'be'), { encoding: 'utf16BeNoBom', encodingLabel: 'UTF-16 BE (sans BOM)', size: 16, lines: 2 }],
    ['latin.csv', Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]), { encoding: 'windows1252', encodingLabel: 'Windows-1252', size: 5, lines: 1 }],
    ['damaged.csv', Buffer.from([0xc3, 0xa9, 0xc3, 0xa9, 0xc3, 0xa9, 0x20, 0xff, 0x0a]), { encoding: 'utf8', encodingLabel: 'UTF-8', size: 9, lines: 1, repaired: 1 }],
    ['data.json', Buffer.from('\ufeff{"a": [1, 2]}'), { encoding: 'utf8Bom', encodingLabel: 'UTF-8 (BOM)', size: 16, lines: 1, kind: 'json' }],
    ['nfd.txt', Buffer.from('e\u0301'), { size: 3, lines: 1, normalized: true }],
    ['empty.txt', Buffer.alloc(0), {}],
  ];
  const paths = cases.map(([name, bytes]) => {
    const p = join(dir, name);
    writeFileSync(p, bytes);
    return p;
  });
  const r = await replies([...paths.map((p) => admit(p)), openFiles(...paths)]);
  const res = r[paths.length].result;
  assert.deepEqual(res.errors, []);
  assert.deepEqual(res.docs, cases.map(([name, , over], i) => info({ id: i + 1, name, ...over })));
});

test('close_doc forgets the document, answers null even for an unknown id, and refuses a bad id', async () => {
  const r = await replies([
    loadText('a;b\n'),
    { cmd: 'close_doc', args: { id: 1 } },
    { cmd: 'close_doc', args: { id: 1 } },
    { cmd: 'close_doc', args: { id: 99 } },
    { cmd: 'close_doc', args: { id: 4294967296 } },
    { cmd: 'close_doc', args: {} },
    { cmd: 'json_fields', args: { id: 1 } },
  ]);
  assert.deepEqual(r.slice(1, 4).map(strip), [1, 2, 3].map(() => ({ ok: true, result: null })));
  assert.equal(r[4].error, 'invalid args `id` for command `close_doc`: invalid value: integer `4294967296`, expected u32');
  assert.equal(r[5].error, 'invalid args `id` for command `close_doc`: command close_doc missing required key id');
  assert.equal(r[6].error.code, 'notFound');
});

test('load_text and open_files refuse malformed arguments before doing anything', async () => {
  const r = await replies([
    { cmd: 'load_text', args: { name: 'x' } },
    { cmd: 'load_text', args: { text: 'x', name: 5 } },
    { cmd: 'open_files', args: { paths: '/etc/passwd' } },
    { cmd: 'open_files', args: { paths: ['/a', 7] } },
    loadText('x'),
  ]);
  assert.deepEqual(r.slice(0, 4).map((x) => x.error), [
    'invalid args `text` for command `load_text`: command load_text missing required key text',
    'invalid args `name` for command `load_text`: invalid type: integer `5`, expected a string',
    'invalid args `paths` for command `open_files`: invalid type: string "/etc/passwd", expected a sequence',
    'invalid args `paths` for command `open_files`: invalid type: integer `7`, expected a string',
  ]);
  assert.equal(r[4].result.id, 1);
});

test('a dropped file is admitted for reading, a dropped folder is not a document', async () => {
  const dir = folder();
  const file = join(dir, 'dropped.csv');
  writeFileSync(file, 'a,b\n');
  await withSession(async (s) => {
    assert.deepEqual((await s.ok('open_files', { paths: [file] })).errors, [['dropped.csv', notAllowed]]);
    await s.ok('__drop', { paths: [file, dir] });
    const after = await s.ok('open_files', { paths: [file, dir] });
    assert.deepEqual(after.docs.map((d) => d.name), ['dropped.csv']);
    assert.equal(after.errors[0][1].code, 'io');
  });
});
