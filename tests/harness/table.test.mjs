import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withSession } from './session.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'table');
const failed = (code, detail) => ({ ok: false, error: { code, detail } });
const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });
const errors = {
  pathNotAllowed: failed('pathNotAllowed', "fichier non choisi par l'utilisateur pendant cette session"),
  fileNotFound: failed('fileNotFound', 'fichier introuvable'),
  permissionDenied: failed('permissionDenied', 'accès refusé'),
  needPassword: failed('needPassword', 'mot de passe requis'),
  wrongPassword: failed('wrongPassword', 'mot de passe incorrect'),
  corrupted: failed('corrupted', 'fichier chiffré endommagé'),
  badTable: failed('badTable', "ce fichier n'est pas une table de correspondance"),
};
const HEADER = 'identifiant;valeur_originale;type\r\n';
const MAGIC = Buffer.from('ANOMAP1\0', 'latin1');
const HAND_MADE = 'id;valeur\nCLIENT_7;Alpha\nCLIENT_12;Beta\n10.0.0.1;10.0.0.1\nBravo;Charlie\n';

const folder = () => mkdtempSync(join(tmpdir(), 'velisk-table-'));

// A session with helpers that admit paths and wait for each reply in turn.
async function session(body) {
  return withSession(async (s) => {
    const dir = folder();
    const h = {
      dir,
      path: (name) => join(dir, name),
      file(name, bytes) {
        writeFileSync(join(dir, name), bytes);
        return join(dir, name);
      },
      admit: (list, path) => s.ok('__admit', { list, path }),
      async reading(name, bytes) {
        const p = bytes === undefined ? join(dir, name) : h.file(name, bytes);
        await h.admit('read', p);
        return p;
      },
      async writing(name) {
        await h.admit('write', join(dir, name));
        return join(dir, name);
      },
      call: async (cmd, args) => strip(await s.call(cmd, args)),
      ok: (cmd, args) => s.ok(cmd, args),
      info: () => s.ok('table_info'),
      entries: () => s.ok('table_entries', { offset: 0, limit: 5000 }),
      async load(text) {
        return s.ok('table_import', { path: await h.reading(`load${++h.n}.csv`, text) });
      },
      n: 0,
    };
    return body(h);
  });
}

test('a plain export is UTF-8 with a mark: header, seed row, then the rows; an empty table too', async () => {
  await session(async (h) => {
    const empty = await h.writing('empty.csv');
    assert.equal(await h.ok('table_export', { path: empty, password: null }), null);
    const text = readFileSync(empty, 'utf8');
    assert.match(text, /^\uFEFFidentifiant;valeur_originale;type\r\n"[0-9a-f]{64}";"";"meta:graine"\r\n$/);
    // It reads back as an empty table with the same seed.
    await h.admit('read', empty);
    assert.deepEqual(await h.ok('table_import', { path: empty }), { count: 0, groups: [], ignored: 0 });
    const again = await h.writing('empty-again.csv');
    await h.ok('table_export', { path: again });
    assert.equal(readFileSync(again, 'utf8'), text);

    await h.load(HAND_MADE);
    const passwords = [{ password: null }, {}, { password: '' }];
    const texts = [];
    for (const [i, p] of passwords.entries()) {
      const path = await h.writing(`plain${i}.csv`);
      assert.equal(await h.ok('table_export', { path, ...p }), null);
      texts.push(readFileSync(path));
    }
    assert.ok(texts.every((t) => t.equals(texts[0])));
    const lines = texts[0].toString('utf8').split('\r\n');
    assert.equal(lines[0], '\uFEFFidentifiant;valeur_originale;type');
    assert.deepEqual(lines.slice(2), [
      '"CLIENT_7";"Alpha";"num:CLIENT_"',
      '"CLIENT_12";"Beta";"num:CLIENT_"',
      '"Bravo";"Charlie";"mot"',
      '',
    ]);
  });
});

test('an import replaces the table and reports the ignored rows; its export restores it', async () => {
  await session(async (h) => {
    const info = await h.load(HAND_MADE);
    assert.deepEqual(info, { count: 3, groups: [['num:CLIENT_', 2], ['mot', 1]], ignored: 1 });
    assert.deepEqual(await h.info(), { ...info, ignored: 0 });
    const saved = await h.writing('saved.csv');
    await h.ok('table_export', { path: saved });
    const before = readFileSync(saved);

    await h.load('h;h\nOTHER;x\n');
    assert.equal((await h.info()).count, 1);
    await h.admit('read', saved);
    assert.deepEqual(await h.ok('table_import', { path: saved, password: 'not used' }), { ...info, ignored: 0 });
    assert.deepEqual(await h.entries(), [
      { kind: 'num:CLIENT_', replacement: 'CLIENT_7', original: 'Alpha' },
      { kind: 'num:CLIENT_', replacement: 'CLIENT_12', original: 'Beta' },
      { kind: 'mot', replacement: 'Bravo', original: 'Charlie' },
    ]);
    // Same entries and the same seed: the same file again.
    const again = await h.writing('again.csv');
    await h.ok('table_export', { path: again });
    assert.ok(readFileSync(again).equals(before));
  });
});

test('an encrypted export opens with its password only; failures keep the table', async () => {
  await session(async (h) => {
    await h.load(HAND_MADE);
    const locked = await h.writing('locked.bin');
    assert.equal(await h.ok('table_export', { path: locked, password: 'correct horse' }), null);
    const bytes = readFileSync(locked);
    assert.ok(bytes.subarray(0, 8).equals(MAGIC));
    await h.admit('read', locked);
    await h.load('h;h\nOTHER;x\n');
    const other = await h.info();

    for (const [password, expected] of [
      [undefined, errors.needPassword],
      [null, errors.needPassword],
      ['', errors.needPassword],
      ['wrong horse', errors.wrongPassword],
    ]) {
      assert.deepEqual(await h.call('table_import', { path: locked, password }), expected, String(password));
      assert.deepEqual(await h.info(), other);
    }
    assert.equal(await h.ok('file_is_encrypted', { path: locked }), true);
    assert.deepEqual(await h.ok('table_import', { path: locked, password: 'correct horse' }), {
      count: 3,
      groups: [['num:CLIENT_', 2], ['mot', 1]],
      ignored: 0,
    });

    // A second export of the same table: new salt and nonce, and it opens too.
    const second = await h.writing('second.bin');
    await h.ok('table_export', { path: second, password: 'correct horse' });
    assert.ok(!readFileSync(second).subarray(20, 48).equals(bytes.subarray(20, 48)));
    await h.admit('read', second);
    assert.equal((await h.ok('table_import', { path: second, password: 'correct horse' })).count, 3);
  });
});

test('damaged encrypted files: cut short, altered, or without their magic', async () => {
  await session(async (h) => {
    await h.load(HAND_MADE);
    const locked = await h.writing('locked.bin');
    await h.ok('table_export', { path: locked, password: 'pw' });
    const bytes = readFileSync(locked);
    const altered = (offset) => {
      const b = Buffer.from(bytes);
      b[offset] ^= 1;
      return b;
    };
    // A flipped bit of the magic still marks a damaged encrypted file, even
    // once its random bytes lose every separator and line break.
    const noMagic = altered(0).map((c) => ([0x09, 0x0a, 0x0d, 0x22, 0x2c, 0x3b].includes(c) ? 0x78 : c));
    const cases = [
      ['short.bin', bytes.subarray(0, 63), errors.corrupted],
      ['costs.bin', altered(12).fill(7, 12, 13), errors.corrupted],
      ['salt.bin', altered(25), errors.wrongPassword],
      ['tag.bin', altered(bytes.length - 1), errors.wrongPassword],
      ['nomagic.bin', noMagic, errors.corrupted],
    ];
    const info = await h.info();
    for (const [name, content, expected] of cases) {
      const path = await h.reading(name, content);
      assert.deepEqual(await h.call('table_import', { path, password: 'pw' }), expected, name);
      assert.deepEqual(await h.info(), info, name);
    }
    assert.equal(await h.ok('file_is_encrypted', { path: h.path('nomagic.bin') }), false);
  });
});

test('an encrypted table with a damaged magic never replaces the table, whatever its bytes make as text', async () => {
  await session(async (h) => {
    const rows = Array.from({ length: 60 }, (_, i) => `CLIENT_${i + 1};Nom ${i + 1}\n`).join('');
    await h.load(`id;valeur\n${rows}`);
    const locked = await h.writing('locked.bin');
    await h.ok('table_export', { path: locked, password: 'pw' });
    const bytes = readFileSync(locked);
    await h.load('h;h\nOTHER;x\n');
    const [info, entries] = [await h.info(), await h.entries()];
    for (let bit = 0; bit < 64; bit += 1) {
      const flipped = Buffer.from(bytes);
      flipped[bit >> 3] ^= 1 << (bit & 7);
      const path = await h.reading(`flip${bit}.bin`, flipped);
      for (const password of [undefined, 'pw']) {
        assert.deepEqual(await h.call('table_import', { path, password }), errors.corrupted, `bit ${bit}`);
      }
    }
    // With none of its magic left, its bytes are no text.
    for (const [name, content] of [
      ['cut.bin', bytes.subarray(8)],
      ['renamed.bin', Buffer.concat([Buffer.from('identifi'), bytes.subarray(8)])],
    ]) {
      const path = await h.reading(name, content);
      assert.deepEqual(await h.call('table_import', { path }), errors.badTable, name);
    }
    assert.deepEqual(await h.info(), info);
    assert.deepEqual(await h.entries(), entries);
  });
});

test('a saved number at the top of the counter does not wrap it nor hold it: the other rows raise it', async () => {
  const top = 'CLIENT_18446744073709551615';
  const cases = [
    [`${top};Alpha\nCLIENT_1;Beta\n`, `nom\n${top}\nCLIENT_2\nCLIENT_1\nCLIENT_3\n`],
    [`${top};Alpha\nCLIENT_3;Beta\n`, `nom\n${top}\nCLIENT_4\nCLIENT_3\nCLIENT_5\n`],
  ];
  for (const [rows, expected] of cases) {
    await session(async (h) => {
      assert.deepEqual(await h.load(`id;valeur\n${rows}`), {
        count: 2,
        groups: [['num:CLIENT_', 2]],
        ignored: 0,
      });
      const doc = await h.ok('load_text', { text: 'nom\nAlpha\nGamma\nBeta\nDelta\n', name: 'clients.csv' });
      const { preview } = await h.ok('anonymize', {
        id: doc.id,
        config: {
          split: { separator: { kind: 'semicolon' }, hasHeader: true },
          columns: [{ index: 0, mode: { type: 'numbering', text: 'CLIENT_', start: 1 } }],
        },
        onProgress: { __channel: 1 },
      });
      assert.equal(preview, expected, rows);
    });
  }
});

test('tables saved by spreadsheets in UTF-16 and Windows-1252 read like their UTF-8 form', async () => {
  await session(async (h) => {
    const expected = [
      { kind: 'num:CLIENT_', replacement: 'CLIENT_1', original: 'Hélène Müller' },
      { kind: 'num:CLIENT_', replacement: 'CLIENT_2', original: 'Zoë «Œuvre»' },
      { kind: 'mot', replacement: 'VILLE', original: 'Besançon' },
    ];
    for (const name of ['spreadsheet_utf16.txt', 'spreadsheet_1252.csv']) {
      const path = await h.reading(name, readFileSync(join(fixtures, name)));
      assert.deepEqual(await h.ok('table_import', { path }), {
        count: 3,
        groups: [['num:CLIENT_', 2], ['mot', 1]],
        ignored: 0,
      });
      assert.deepEqual(await h.entries(), expected, name);
    }
  });
});

test('files that hold no table are refused and keep the previous table', async () => {
  await session(async (h) => {
    await h.load(HAND_MADE);
    const info = await h.info();
    for (const [name, content] of [
      ['empty.csv', ''],
      ['words.txt', 'just some words\nand more\n'],
      ['header.csv', HEADER],
      ['picture.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0])],
      ['controls.csv', 'id;valeur\nA\u0001;\u0002\nB;\u001b\n'],
      ['binary.csv', Buffer.from('id;valeur\nA;x\0\xe9\nB;y\n', 'latin1')],
    ]) {
      const path = await h.reading(name, content);
      assert.deepEqual(await h.call('table_import', { path }), errors.badTable, name);
    }
    assert.deepEqual(await h.info(), info);
  });
});

test('paths must be chosen by the user, and file errors get their codes', async () => {
  await session(async (h) => {
    await h.load(HAND_MADE);
    const info = await h.info();
    const unchosen = h.file('unchosen.csv', HAND_MADE);
    assert.deepEqual(await h.call('table_import', { path: unchosen }), errors.pathNotAllowed);
    assert.deepEqual(await h.call('file_is_encrypted', { path: unchosen }), errors.pathNotAllowed);
    assert.deepEqual(await h.call('table_export', { path: unchosen, password: null }), errors.pathNotAllowed);
    // A path chosen for reading is not one chosen for writing, and the reverse.
    const read = await h.reading('read.csv', HAND_MADE);
    assert.deepEqual(await h.call('table_export', { path: read }), errors.pathNotAllowed);
    const written = await h.writing('written.csv');
    assert.deepEqual(await h.call('table_import', { path: written }), errors.pathNotAllowed);
    assert.equal(readFileSync(unchosen, 'utf8'), HAND_MADE);

    const missing = await h.reading('missing.csv');
    assert.deepEqual(await h.call('table_import', { path: missing }), errors.fileNotFound);
    assert.deepEqual(await h.call('file_is_encrypted', { path: missing }), errors.fileNotFound);
    const locked = await h.reading('locked.csv', HAND_MADE);
    await h.ok('__fail_read', { path: locked, errno: 13 });
    assert.deepEqual(await h.call('table_import', { path: locked }), errors.permissionDenied);
    mkdirSync(h.path('sub'));
    const intoMissingFolder = await h.writing('sub/none/t.csv');
    assert.deepEqual(await h.call('table_export', { path: intoMissingFolder }), errors.fileNotFound);
    assert.deepEqual(await h.info(), info);
  });
});

test('a file larger than any table is refused as tooBig before it is read, and keeps the table', async () => {
  await session(async (h) => {
    await h.load(HAND_MADE);
    const info = await h.info();
    // Sparse: 4 GiB and one byte that take no room on the disk and, refused
    // before reading, none in memory.
    const huge = h.file('huge.csv', HEADER);
    truncateSync(huge, 4 * 2 ** 30 + 1);
    await h.admit('read', huge);
    const tooBig = failed('tooBig', 'fichier trop volumineux pour être une table de correspondance (plus de 4 Gio)');
    assert.deepEqual(await h.call('table_import', { path: huge }), tooBig);
    const sealed = h.file('huge.bin', MAGIC);
    truncateSync(sealed, 4 * 2 ** 30 + 1);
    await h.admit('read', sealed);
    assert.equal(await h.ok('file_is_encrypted', { path: sealed }), true);
    assert.deepEqual(await h.call('table_import', { path: sealed, password: 'secret' }), tooBig);
    assert.deepEqual(await h.info(), info);
  });
});

test('file_is_encrypted looks at the first eight bytes only', async () => {
  await session(async (h) => {
    const cases = [
      ['empty', '', false],
      ['five', 'ANOMA', false],
      ['seven', 'ANOMAP1', false],
      ['magic', MAGIC, true],
      ['magic and more', Buffer.concat([MAGIC, Buffer.from('x')]), true],
      ['other', 'ANOMAP2\0', false],
      ['csv', HAND_MADE, false],
    ];
    for (const [name, content, expected] of cases) {
      const path = await h.reading(`${name}.bin`, content);
      assert.equal(await h.ok('file_is_encrypted', { path }), expected, name);
    }
  });
});

test('malformed arguments get the framework text and do nothing', async () => {
  await session(async (h) => {
    const path = await h.writing('t.csv');
    const prefix = (key, cmd) => `invalid args \`${key}\` for command \`${cmd}\`: `;
    assert.deepEqual(await h.call('table_export', { path, password: 5 }), {
      ok: false,
      error: prefix('password', 'table_export') + 'invalid type: integer `5`, expected a string',
    });
    assert.deepEqual(await h.call('table_import', { password: 'x' }), {
      ok: false,
      error: prefix('path', 'table_import') + 'command table_import missing required key path',
    });
    assert.deepEqual(await h.call('file_is_encrypted', { path: 3 }), {
      ok: false,
      error: prefix('path', 'file_is_encrypted') + 'invalid type: integer `3`, expected a string',
    });
    assert.throws(() => readFileSync(path));
  });
});

test('table_reset empties the table under a new seed', async () => {
  await session(async (h) => {
    await h.load(HAND_MADE);
    const seedRow = async (name) => {
      const path = await h.writing(name);
      await h.ok('table_export', { path });
      return readFileSync(path, 'utf8').split('\r\n')[1];
    };
    const before = await seedRow('before.csv');
    assert.deepEqual(await h.ok('table_reset'), { count: 0, groups: [], ignored: 0 });
    assert.deepEqual(await h.info(), { count: 0, groups: [], ignored: 0 });
    assert.deepEqual(await h.entries(), []);
    assert.notEqual(await seedRow('after.csv'), before);
  });
});

test('values a detection found keep their tokens once the table is saved and read back', async () => {
  await session(async (h) => {
    const config = {
      split: { separator: { kind: 'semicolon' }, hasHeader: false },
      patterns: ['email', 'phoneFr', 'iban', 'nir'].map((kind) => ({ kind, enabled: true, text: '', start: 1 })),
    };
    const run = async (text) => {
      const doc = await h.ok('load_text', { text, name: 'notes.txt' });
      return (await h.ok('anonymize', { id: doc.id, config, onProgress: { __channel: 1 } })).preview;
    };
    const first = 'Jean@Exemple.FR, 06 12 34 56 78, FR76 3000 6000 0112 3456 7890 189, 1 85 05 78 006 084 91\n';
    const again = 'jean@exemple.fr, +33 6 12 34 56 78, FR7630006000011234567890189, 185057800608491\n';
    assert.equal(await run(first), 'EMAIL_1, TEL_1, IBAN_1, NIR_1\n');
    const saved = await h.writing('saved.csv');
    await h.ok('table_export', { path: saved, password: null });
    await h.ok('table_reset');
    await h.admit('read', saved);
    await h.ok('table_import', { path: saved });
    assert.equal(await run(again), 'EMAIL_1, TEL_1, IBAN_1, NIR_1\n');
  });
});
