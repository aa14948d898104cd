// Under a real address-space limit, memory taken by documents until none is
// left: the table's export then answers (an error, or its file), and once
// memory is given back every command on the table works again, the export
// first: a shortage while the table's text is built leaves its lock usable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { freshHome } from './client.mjs';
import { Session } from './session.mjs';

// AddressSanitizer reserves terabytes of address space: no limit fits it.
const sanitized = process.env.VELISK_SANITIZE === '1';
const limitKiB = 1_000_000;
const numbering = (text) => ({ type: 'numbering', text, start: 1 });
const config = {
  split: { separator: { kind: 'comma' }, hasHeader: true },
  columns: [
    { index: 1, mode: numbering('PRENOM_') },
    { index: 2, mode: numbering('NOM_') },
    { index: 3, mode: numbering('EMAIL_') },
  ],
};

function csv(path, bytes) {
  const parts = ['n,prenom,nom,email\n'];
  let size = parts[0].length;
  for (let i = 0; size < bytes; ++i) {
    const line = `${i},Prenom${i},Nom${i},p${i}.n${i}@exemple.fr\n`;
    parts.push(line);
    size += line.length;
  }
  writeFileSync(path, parts.join(''));
}

test('an export short of memory answers, and the table stays usable', { skip: sanitized }, async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'velisk-export-limit-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const people = join(dir, 'people.csv');
  const filler = join(dir, 'filler.csv');
  const table = join(dir, 'table.csv');
  csv(people, 6_000_000);
  csv(filler, 30_000_000);

  const s = new Session({ env: { ...freshHome(), VELISK_RUN_THREADS: '2' }, limitKiB });
  const died = s.exited.then((code) => ({ died: code }));
  const call = (cmd, args) => Promise.race([s.call(cmd, args), died]);
  try {
    for (const [list, path] of [['read', people], ['read', filler], ['write', table]])
      assert.equal((await call('__admit', { list, path })).ok, true);
    const opened = await call('open_files', { paths: [people] });
    assert.equal(opened.ok, true, JSON.stringify(opened));
    const run = await call('anonymize', { id: opened.result.docs[0].id, config, onProgress: { __channel: 1 } });
    assert.equal(run.ok, true, JSON.stringify(run).slice(0, 300));
    const entries = run.result.tableSize;
    assert.ok(entries > 100_000, `${entries} entries`);
    assert.equal((await call('close_doc', { id: opened.result.docs[0].id })).ok, true);

    // Documents until the limit refuses one.
    const fillers = [];
    for (let i = 0; i < 60; ++i) {
      const more = await call('open_files', { paths: [filler] });
      assert.ok(!('died' in more), 'the harness died');
      if (!more.ok || more.result.errors.length > 0) break;
      fillers.push(more.result.docs[0].id);
    }
    assert.ok(fillers.length < 60, 'the limit never refused a document');

    // Short of memory: an answer either way.
    const short = await call('table_export', { path: table });
    assert.ok(!('died' in short), 'the harness died');
    if (!short.ok) assert.equal(short.error.code, 'other', JSON.stringify(short));

    for (const id of fillers) assert.equal((await call('close_doc', { id })).ok, true);
    const info = await call('table_info', {});
    assert.equal(info.ok, true, JSON.stringify(info));
    assert.equal(info.result.count, entries);
    const exported = await call('table_export', { path: table });
    assert.equal(exported.ok, true, JSON.stringify(exported));
    assert.ok(statSync(table).size > entries * 10);
  } finally {
    assert.equal(await s.close(), 0, 'the harness did not end cleanly');
  }
});
