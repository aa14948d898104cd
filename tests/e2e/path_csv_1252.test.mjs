// A Windows-1252 CSV with CRLF and semicolons, from the open dialog to the
// saved file and the Markdown copy.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, click, setValue, textOf, waitFor, waitToast, text,
  openThroughDialog, toColumns, setMode, run, saveResultThroughDialog, readClipboard, screenshot,
} from './page_steps.mjs';

const session = pathSession('1252');
const source = join(session.files, 'clients.csv');
const saved = join(session.files, 'clients pseudonymisé.csv');

const ROWS = [
  ['nom', 'mail', 'mac', 'ip', 'ville'],
  ['Hélène Müller', 'helene.muller@exemple.fr', '00:1A:2B:3C:4D:5E', '192.168.1.10', 'Orléans'],
  ['François Lefèvre', 'f.lefevre@exemple.fr', '00:1A:2B:3C:4D:5F', '192.168.1.11', 'Besançon'],
  ['Zoë Dupré', 'zoe@exemple.fr', 'A4-5E-60-C2-19-01', '10.0.0.7', 'Saint-Étienne'],
];

writeFileSync(source, Buffer.from(ROWS.map((r) => r.join(';')).join('\r\n') + '\r\n', 'latin1'));

test('a Windows-1252 CRLF CSV: numbered names, fake MACs, e-mails found, saved as it came, copied as Markdown', { skip: session.skip }, async () => {
  const { driver } = session;
  await openThroughDialog(driver, source);
  const details = await textOf(driver, '.doc-card .doc-details');
  assert.match(details, /Windows-1252/);
  assert.match(details, new RegExp(text('fr', 'eol.CRLF')));

  await toColumns(driver);
  const detected = await waitFor(driver, '.sep-detected');
  const pct = Number(detected.match(/(\d+)\s%/)?.[1]);
  assert.ok(pct >= 50 && pct <= 100, detected);
  assert.equal(detected, text('fr', 'sep.detected', { sep: text('fr', 'sep.semicolon'), pct }));
  assert.match(detected, /Point-virgule/);
  // The header row reads back in the right characters.
  assert.equal(await textOf(driver, '.preview-table tbody tr td:nth-child(2)'), 'Hélène Müller');

  await setMode(driver, 'col-0', 'numbering');
  await setMode(driver, 'col-2', 'fakeMac');
  await setValue(driver, '#pattern-email', true);
  await driver.waitFor("return document.querySelector('#pattern-email').checked && !!document.querySelector('#pattern-email-text')");
  // The detection's box took the focus and the scroll: the picture is of the columns.
  await driver.execute("document.querySelector('.preview-card')?.scrollIntoView({ block: 'start' })");
  await screenshot(driver, 'step2-column-modes');

  await run(driver);
  const preview = await textOf(driver, '.result-card .result-preview');
  const lines = preview.trimEnd().split(/\r?\n/);
  assert.equal(lines[0], 'nom;mail;mac;ip;ville');
  assert.equal(lines.length, 4);
  for (const [i, line] of lines.slice(1).entries()) {
    const [name, mail, mac, ip, town] = line.split(';');
    assert.equal(town, ROWS[i + 1][4]);
    assert.equal(name, `NOM_${i + 1}`);
    assert.equal(mail, `EMAIL_${i + 1}`);
    assert.match(mac, /^[0-9A-F]{2}([:-][0-9A-F]{2}){5}$/i);
    assert.notEqual(mac, ROWS[i + 1][2]);
    assert.equal(ip, ROWS[i + 1][3]);
  }
  // The dash spelling stays a dash spelling.
  assert.match(lines[3].split(';')[2], /^[0-9A-F]{2}(-[0-9A-F]{2}){5}$/i);
  await screenshot(driver, 'step3-result');

  const toasts = await saveResultThroughDialog(driver, saved);
  assert.ok(toasts.includes(text('fr', 'export.saved', { encoding: 'Windows-1252' })), toasts.join(' / '));
  const bytes = readFileSync(saved);
  const expected = Buffer.from(preview.replace(/\r?\n/g, '\r\n'), 'latin1');
  assert.deepEqual(bytes, expected, 'Windows-1252 with CRLF, as the source');
  // The kept towns are in Windows-1252 bytes, not UTF-8 ones.
  assert.ok(bytes.includes(Buffer.from(';Orléans\r\n', 'latin1')));
  assert.ok(!bytes.includes(Buffer.from('é', 'utf8')));

  await click(driver, '.result-card input[type=radio][value=markdown]');
  await waitFor(driver, '.result-card .format-choice.on input[value=markdown]');
  await click(driver, '.result-card .retrieve-actions button.primary');
  await waitToast(driver, text('fr', 'retrieve.copiedMarkdown'));
  const markdown = readClipboard().toString('utf8');
  const rows = markdown.trim().split('\n');
  assert.equal(rows[0].replace(/\s+/g, ' '), '| nom | mail | mac | ip | ville |');
  assert.match(rows[1], /^\|[\s:|-]+\|$/);
  assert.equal(rows.length, 5);
  assert.ok(rows[2].includes('NOM_1') && rows[2].includes('EMAIL_1') && rows[2].includes('192.168.1.10') && rows[2].includes('Orléans'));
  assert.ok(!markdown.includes('Hélène') && !markdown.includes('00:1A:2B:3C:4D:5E'));
  const targets = readClipboard('TARGETS').toString('utf8').split('\n');
  assert.ok(targets.includes('x-kde-passwordManagerHint'), targets.join(' '));
  assert.equal(readClipboard('x-kde-passwordManagerHint').toString('latin1'), 'secret');
});
