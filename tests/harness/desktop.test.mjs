import { test } from 'node:test';
import assert from 'node:assert/strict';
import { replies } from './client.mjs';

const ok = (result) => ({ ok: true, result });
const rejected = (error) => ({ ok: false, error });
const strip = ({ ok, result, error }) => (ok ? { ok, result } : { ok, error });

test('open_legal_url answers notFound: this build has no legal page address', async () => {
  const r = await replies([{ cmd: 'open_legal_url' }, { cmd: 'open_legal_url', args: { extra: 1 } }]);
  const notFound = rejected({ code: 'notFound', detail: 'élément introuvable' });
  assert.deepEqual(r.map(strip), [notFound, notFound]);
});

test('set_menu_language reads lang, then autoUpdate, and rebuilds the bar', async () => {
  const prefix = (key) => `invalid args \`${key}\` for command \`set_menu_language\`: `;
  const r = await replies([
    { cmd: 'set_menu_language', args: { autoUpdate: true } },
    { cmd: 'set_menu_language', args: { lang: 5 } },
    { cmd: 'set_menu_language', args: { lang: 'en' } },
    { cmd: 'set_menu_language', args: { lang: 'en', autoUpdate: 'yes' } },
    { cmd: '__menu_bar' },
    { cmd: 'set_menu_language', args: { lang: 'en', autoUpdate: true } },
    { cmd: '__menu_bar' },
    { cmd: 'set_menu_language', args: { lang: 'de', autoUpdate: false } },
    { cmd: '__menu_bar' },
  ]);
  assert.deepEqual(r.slice(0, 5).map(strip), [
    rejected(`${prefix('lang')}command set_menu_language missing required key lang`),
    rejected(`${prefix('lang')}invalid type: integer \`5\`, expected a string`),
    rejected(`${prefix('autoUpdate')}command set_menu_language missing required key autoUpdate`),
    rejected(`${prefix('autoUpdate')}invalid type: string "yes", expected a boolean`),
    ok(null),
  ]);
  assert.deepEqual(strip(r[5]), ok(null));
  const english = r[6].result;
  assert.deepEqual(english.map(([label]) => label), ['&File', '&Edit', '&Tools', '&View', '&Help']);
  assert.deepEqual(english[3][1], [['Language', ['   Français', '✓ English']], ['Theme', ['Follow system', 'Light', 'Dark']]]);
  assert.equal(english[4][1].at(-1), '✓ Check for updates at startup');
  const other = r[8].result;
  assert.deepEqual(other.map(([label]) => label), ['&Fichier', '&Édition', '&Outils', '&Affichage', '&Aide']);
  assert.deepEqual(other[3][1][0], ['Langue', ['   Français', '   English']]);
});

test('app_info gives the About dialog its facts: name, build version, copyright, no crash reports', async () => {
  const r = await replies([{ cmd: 'app_info' }, { cmd: 'app_info', args: { extra: 1 } }]);
  for (const reply of r) {
    assert.equal(reply.ok, true);
    assert.deepEqual(Object.keys(reply.result), ['name', 'version', 'copyright', 'crashReports']);
    assert.equal(reply.result.name, 'Velisk');
    assert.equal(reply.result.version, '1.3.0');
    assert.equal(reply.result.copyright, '© 2026 Velisk. Tous droits réservés.');
    assert.equal(reply.result.crashReports, 'off');
  }
});
