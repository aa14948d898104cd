// The open, save and folder dialogs, answered by the harness's scripted dialog service.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withSession } from './session.mjs';

const notAllowed = { code: 'pathNotAllowed', detail: "fichier non choisi par l'utilisateur pendant cette session" };
const answer = (a) => ({ cmd: '__dialog', args: { answer: a } });
const openFiles = (...paths) => ({ cmd: 'open_files', args: { paths } });
const pickFiles = (multiple, filters = []) => ({ cmd: 'pick_files', args: { title: 'Ouvrir', filters, multiple } });

function files(...names) {
  const dir = mkdtempSync(join(tmpdir(), 'velisk-dialog-'));
  return names.map((n) => {
    const p = join(dir, n);
    writeFileSync(p, `${n}\n`);
    return p;
  });
}

// Runs the calls one after the other, each waiting for the reply before it;
// gives the replies and the dialogs that were shown.
async function run(calls) {
  return withSession(async (s) => {
    const replies = [];
    for (const c of calls) replies.push(await s.call(c.cmd, c.args));
    return { replies, dialogs: s.events.filter((e) => e.event === '__dialog').map((e) => e.payload) };
  });
}

test('pick_files answers [] when cancelled and the chosen files otherwise, admitted for reading', async () => {
  const [a, b, c] = files('a.csv', 'b.csv', 'c.csv');
  const { replies: r, dialogs } = await run([
    answer(null), pickFiles(false),
    answer(a), pickFiles(false),
    answer([a, b, c]), pickFiles(true),
    openFiles(a, b, c),
  ]);
  assert.deepEqual(r[1].result, []);
  assert.deepEqual(r[3].result, [a]);
  assert.deepEqual(r[5].result, [a, b, c]);
  assert.deepEqual(r[6].result.docs.map((d) => d.name), ['a.csv', 'b.csv', 'c.csv']);
  assert.deepEqual(dialogs.map((d) => d.kind), ['openFile', 'openFile', 'openFiles']);
});

test('with multiple false only one file is taken, and nothing is admitted before the dialog', async () => {
  const [a, b] = files('a.csv', 'b.csv');
  const { replies: r } = await run([openFiles(a), answer([a, b]), pickFiles(false), openFiles(a, b)]);
  assert.deepEqual(r[0].result.errors, [['a.csv', notAllowed]]);
  assert.deepEqual(r[2].result, [a]);
  assert.deepEqual(r[3].result.errors, [['b.csv', notAllowed]]);
});

test('each dialog shows its title, filters and proposed name, and admits to its own set only', async () => {
  const [save, inside] = files('out.csv', 'inside.csv');
  const dir = save.slice(0, save.lastIndexOf('/'));
  const filters = [{ name: 'Tableaux', extensions: ['csv', 'tsv'], extra: 1 }, ['Tous', ['*']]];
  const { replies: r, dialogs } = await run([
    answer(save), { cmd: 'pick_save', args: { title: 'Enregistrer', defaultName: 'x_pseudonymise.csv', filters } },
    answer(dir), { cmd: 'pick_folder', args: { title: 'Dossier' } },
    answer(null), { cmd: 'pick_save', args: { title: '', defaultName: '', filters: [] } },
    answer(null), { cmd: 'pick_folder', args: { title: '' } },
    openFiles(save, inside),
  ]);
  assert.deepEqual([r[1].result, r[3].result, r[5].result, r[7].result], [save, dir, null, null]);
  assert.deepEqual(r[8].result.errors, [['out.csv', notAllowed], ['inside.csv', notAllowed]]);
  assert.deepEqual(dialogs, [
    { kind: 'saveFile', title: 'Enregistrer', defaultName: 'x_pseudonymise.csv', filters: [
      { name: 'Tableaux', extensions: ['csv', 'tsv'] }, { name: 'Tous', extensions: ['*'] }] },
    { kind: 'folder', title: 'Dossier', defaultName: '', filters: [] },
    { kind: 'saveFile', title: '', defaultName: '', filters: [] },
    { kind: 'folder', title: '', defaultName: '', filters: [] },
  ]);
});

test('a file URL is turned into its path; an item that names no local path answers other', async () => {
  const [a, b] = files('a b.csv', 'b.csv');
  const url = 'file://' + a.split('/').map(encodeURIComponent).join('/');
  const { replies: r } = await run([
    answer([{ url }]), pickFiles(true),
    answer([b, { url: 'http://example.invalid/x.csv' }]), pickFiles(true),
    openFiles(a, b),
  ]);
  assert.deepEqual(r[1].result, [a]);
  assert.deepEqual(r[3].error, { code: 'other', detail: 'adresse de fichier inutilisable : http://example.invalid/x.csv' });
  // The item chosen before the failing one stays admitted.
  assert.deepEqual(r[4].result.docs.map((d) => d.name), ['a b.csv', 'b.csv']);
});

test('malformed arguments are refused before any dialog opens', async () => {
  const prefix = (key, cmd = 'pick_files') => `invalid args \`${key}\` for command \`${cmd}\`: `;
  const cases = [
    [{ title: 'x', filters: [] }, prefix('multiple') + 'command pick_files missing required key multiple'],
    [{ title: 'x', filters: [], multiple: 'true' }, prefix('multiple') + 'invalid type: string "true", expected a boolean'],
    [{ title: 5, filters: [], multiple: true }, prefix('title') + 'invalid type: integer `5`, expected a string'],
    [{ title: 'x', filters: {}, multiple: true }, prefix('filters') + 'invalid type: map, expected a sequence'],
    [{ title: 'x', filters: [{ name: 'a' }], multiple: true }, prefix('filters') + 'missing field `extensions`'],
    [{ title: 'x', filters: [{ extensions: [] }], multiple: true }, prefix('filters') + 'missing field `name`'],
    [{ title: 'x', filters: [['a']], multiple: true }, prefix('filters') + 'invalid length 1, expected struct FileFilter with 2 elements'],
    [{ title: 'x', filters: [['a', [], 'b']], multiple: true }, prefix('filters') + 'invalid length 3, expected fewer elements in array'],
    [{ title: 'x', filters: ['csv'], multiple: true }, prefix('filters') + 'invalid type: string "csv", expected struct FileFilter'],
    [{ title: 'x', filters: [{ name: 'a', extensions: 'csv' }], multiple: true }, prefix('filters') + 'invalid type: string "csv", expected a sequence'],
    [{ title: 'x', filters: [['a', [1]]], multiple: true }, prefix('filters') + 'invalid type: integer `1`, expected a string'],
  ];
  const { replies: r, dialogs } = await run([
    ...cases.map(([args]) => ({ cmd: 'pick_files', args })),
    { cmd: 'pick_save', args: { title: 'x', filters: [] } },
    { cmd: 'pick_folder', args: {} },
  ]);
  assert.deepEqual(r.slice(0, cases.length).map((x) => x.error), cases.map(([, text]) => text));
  assert.equal(r[cases.length].error, prefix('defaultName', 'pick_save') + 'command pick_save missing required key defaultName');
  assert.equal(r[cases.length + 1].error, prefix('title', 'pick_folder') + 'command pick_folder missing required key title');
  assert.deepEqual(dialogs, []);
});
