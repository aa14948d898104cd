// Three files chosen at once, one of them unreadable: one refusal, two files
// added; both run, then saved into a folder twice, the second time with the
// overwrite confirmation declined: nothing on disk changes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, text, pluralText, click, answerOpenAll, answerFolder, toColumns, setMode,
  run, waitText, toastTexts, clearToasts, screenshot,
} from './page_steps.mjs';

// The open dialog's list is read through the accessibility tree.
const session = pathSession('saveall', { bus: true });

test('save all into a folder, then a declined overwrite leaves the files alone', { skip: session.skip }, async () => {
  const { driver } = session;
  const input = join(session.files, 'in');
  const out = join(session.files, 'out');
  mkdirSync(input);
  mkdirSync(out);
  writeFileSync(join(input, 'agences.csv'), 'nom;ville\nAnne;Lyon\nBruno;Nice\n');
  writeFileSync(join(input, 'contacts.csv'), 'nom;ville\nChloé;Brest\nDavid;Metz\n');
  // A named pipe: shown by the dialog like a file, refused when read.
  execFileSync('mkfifo', [join(input, 'flux.csv')]);

  await click(driver, '#open-files');
  await answerOpenAll(session.busEnv, text('fr', 'import.openTitle'), input, ['agences.csv', 'contacts.csv', 'flux.csv'],
    () => screenshot(null, 'open-dialog-several-files'));
  await driver.waitFor("return document.querySelectorAll('.doc-card').length === 2", { what: 'two documents' });
  await screenshot(driver, 'step1-documents');

  // One red refusal for the pipe, named, and one toast for the two added.
  const toasts = await driver.execute(
    "return [...document.querySelectorAll('#toasts .toast')].map((t) => [t.classList.contains('error'), t.querySelector('.toast-text').textContent])",
  );
  // The name between isolate marks, then the cause the core names.
  // French sets a colon off with a narrow no-break space.
  const refused = `${text('fr', 'errors.ioFailed')} ${text('fr', 'errors.detail')}\u202f: ce n'est pas un fichier ordinaire`;
  assert.deepEqual(toasts.filter(([, t]) => t.startsWith('\u2068flux.csv')), [[true, `\u2068flux.csv\u2069\u202f: ${refused}`]]);
  assert.deepEqual(toasts.filter(([, t]) => t === pluralText('fr', 'import.added', 2)).length, 1, JSON.stringify(toasts));
  assert.deepEqual(
    await driver.execute("return [...document.querySelectorAll('.doc-card .doc-name strong')].map((e) => e.textContent).sort()"),
    ['agences.csv', 'contacts.csv'],
  );

  await toColumns(driver);
  await setMode(driver, 'col-0', 'numbering');
  await run(driver, 2, '#run-all');

  // First save: two files written into the folder.
  await clearToasts(driver);
  await click(driver, '.save-all .btn');
  await answerFolder(text('fr', 'export.saveAllTitle'), out);
  await waitText(driver, '#toasts .toast-text', pluralText('fr', 'export.savedAll', 2));
  const names = readdirSync(out).sort();
  assert.equal(names.length, 2, JSON.stringify(names));
  const first = {};
  for (const name of names) {
    const saved = readFileSync(join(out, name), 'utf8');
    first[name] = saved;
    assert.match(saved, /^nom;ville\n/);
    assert.doesNotMatch(saved, /Anne|Bruno|Chloé|David/);
  }
  // Marks the files, so that any rewrite would show.
  const before = {};
  for (const name of names) {
    writeFileSync(join(out, name), `marque ${name}\n`);
    before[name] = statSync(join(out, name)).mtimeMs;
  }

  // Second save into the same folder: the confirmation names both, and is declined.
  await clearToasts(driver);
  await click(driver, '.save-all .btn');
  await answerFolder(text('fr', 'export.saveAllTitle'), out);
  await waitText(driver, '.overlay .modal-head h2', text('fr', 'export.overwriteTitle'));
  const help = await driver.execute("return document.querySelector('.overlay .modal-body').textContent");
  assert.equal(help, pluralText('fr', 'export.overwriteHelp', 2, { files: names.join(', ') }));
  await screenshot(driver, 'save-all-overwrite');
  await click(driver, '.overlay .modal-foot .btn', text('fr', 'common.cancel'));
  await driver.waitFor("return !document.querySelector('.overlay')", { what: 'the confirmation closed' });

  assert.deepEqual(readdirSync(out).sort(), names);
  for (const name of names) {
    assert.equal(readFileSync(join(out, name), 'utf8'), `marque ${name}\n`);
    assert.equal(statSync(join(out, name)).mtimeMs, before[name]);
  }
  assert.deepEqual((await toastTexts(driver)).filter((t) => t === pluralText('fr', 'export.savedAll', 2)), []);

  // Accepted the next time: both files are written again, nothing else appears.
  await click(driver, '.save-all .btn');
  await answerFolder(text('fr', 'export.saveAllTitle'), out);
  await click(driver, '.overlay .modal-foot .btn.danger', text('fr', 'export.overwriteOk'));
  await waitText(driver, '#toasts .toast-text', pluralText('fr', 'export.savedAll', 2));
  assert.deepEqual(readdirSync(out).sort(), names);
  for (const name of names) assert.deepEqual(readFileSync(join(out, name), 'utf8'), first[name]);
});
