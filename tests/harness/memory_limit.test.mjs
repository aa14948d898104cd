// A run that needs more memory than the system grants answers an error, and
// the program goes on answering: under a real address-space limit, a run on a
// CSV with distinct values in three numbered columns and global values
// (a table and a search over millions of values) runs out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { freshHome } from './client.mjs';
import { Session } from './session.mjs';

// AddressSanitizer reserves terabytes of address space: no limit fits it.
const sanitized = process.env.VELISK_SANITIZE === '1';
const limitKiB = 600_000;
const numbering = (text) => ({ type: 'numbering', text, start: 1 });
const config = {
  split: { separator: { kind: 'comma' }, hasHeader: true },
  columns: [
    { index: 1, mode: numbering('PRENOM_') },
    { index: 2, mode: numbering('NOM_') },
    { index: 3, mode: numbering('EMAIL_') },
  ],
  globalValues: true,
};

// About `bytes` of lines whose three last cells are each distinct.
function bigCsv(path, bytes) {
  const parts = ['n,prenom,nom,email,note\n'];
  let size = parts[0].length;
  for (let i = 0; size < bytes; ++i) {
    const line = `${i},Prenom${i},Nom${i},p${i}.n${i}@exemple.fr,vu Nom${i} le ${i % 28}\n`;
    parts.push(line);
    size += line.length;
  }
  writeFileSync(path, parts.join(''));
}

test('a run out of memory answers other, and a later run still answers', { skip: sanitized }, async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'velisk-memory-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const file = join(dir, 'people.csv');
  bigCsv(file, 30_000_000);

  for (const threads of ['4', '1']) {
    const s = new Session({ env: { ...freshHome(), VELISK_RUN_THREADS: threads }, limitKiB });
    // A harness that dies answers no more calls: its exit ends the wait instead.
    const died = s.exited.then((code) => ({ died: code }));
    const call = (cmd, args) => Promise.race([s.call(cmd, args), died]);
    try {
      assert.equal((await call('__admit', { list: 'read', path: file })).ok, true);
      const opened = await call('open_files', { paths: [file] });
      assert.equal(opened.ok, true, JSON.stringify(opened));
      assert.deepEqual(opened.result.errors, []);
      const run = await call('anonymize', { id: opened.result.docs[0].id, config, onProgress: { __channel: 1 } });
      assert.equal(run.ok, false, `${threads} threads: the run went through under the limit`);
      assert.equal(run.error.code, 'other', `${threads} threads: ${JSON.stringify(run)}`);

      const small = await call('load_text', { text: 'n,prenom,nom,email,note\n1,Jean,Dupont,j@d.fr,vu Dupont\n', name: 'petit.csv' });
      assert.equal(small.ok, true, JSON.stringify(small));
      const again = await call('anonymize', { id: small.result.id, config, onProgress: { __channel: 2 } });
      assert.equal(again.ok, true, `${threads} threads: ${JSON.stringify(again)}`);
      assert.equal(again.result.preview, 'n,prenom,nom,email,note\n1,PRENOM_1,NOM_1,EMAIL_1,vu NOM_1\n');
    } finally {
      assert.equal(await s.close(), 0, `${threads} threads: the harness did not end cleanly`);
    }
  }
});
