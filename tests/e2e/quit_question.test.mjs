// Quitting with table entries that no saved file holds: the window's close
// request and File > Quitter both ask first (stay, quit without saving, or
// save); with nothing unsaved the program ends at once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  pathSession, startApp, stopApp, ended, mainWindow, waitFor, click, text, pluralText, waitUntil, xdotool, answerSave,
  screenshot,
} from './page_steps.mjs';
import { menuKey, pointInto, windowPid } from './x11.mjs';

const CLOSE_REQUEST = process.env.VELISK_CLOSE_REQUEST;
const session = pathSession('quit', { start: false });
const skip = session.skip || (!CLOSE_REQUEST && 'VELISK_CLOSE_REQUEST is not set');

// A run that leaves two entries in the table, saved nowhere.
async function makeEntries(driver) {
  const run = await driver.executeAsync(
    `const done = arguments[0];
     const v = window.__velisk;
     const config = { split: { hasHeader: true }, columns: [{ index: 0, mode: { type: 'numbering', text: 'NOM_', start: 1 } }] };
     v.invoke('load_text', { text: 'nom;ville\\nAnne;Lyon\\nBruno;Nice\\n', name: 'clients.csv' })
       .then((doc) => v.invoke('anonymize', { id: doc.id, config, onProgress: v.channel(() => {}) }))
       .then((reply) => done({ ok: true, reply }), (error) => done({ ok: false, error }));`,
  );
  assert.equal(run.ok, true, JSON.stringify(run.error));
  assert.equal(run.reply.tableSize, 2);
}

const questionShown = (driver) =>
  waitFor(driver, '.modal[aria-label]', 'the question before quitting').then(() =>
    driver.execute("return [...document.querySelectorAll('.modal h2')].map((e) => e.textContent);"));

const questionGone = (driver) =>
  driver.waitFor("return !document.querySelector('.modal')", { what: 'the question to close' });

// "Rester" closes the question and the program goes on.
async function stay(driver, pid, after) {
  await click(driver, '.modal .btn.ghost', text('fr', 'quit.stay'));
  await questionGone(driver);
  assert.equal(ended(pid), false, `"Rester" after ${after} ended the program`);
}

async function askToClose(main) {
  execFileSync(CLOSE_REQUEST, [String(main)]);
}

describe('the question before quitting', { skip }, () => {
  test('the window\'s close request asks; Escape stays, "Quitter sans enregistrer" ends the program', async () => {
    const driver = await startApp(session.env);
    try {
      await makeEntries(driver);
      const main = await mainWindow();
      const pid = windowPid(main);
      await askToClose(main);
      assert.deepEqual(await questionShown(driver), [text('fr', 'quit.title')]);
      await screenshot(driver, 'quit-question');
      const body = await driver.execute("return document.querySelector('.modal .modal-body').textContent;");
      assert.equal(body, pluralText('fr', 'quit.text', 2));
      // The default button is the save; the keyboard reaches the others.
      const focused = await driver.execute('return document.activeElement.textContent;');
      assert.equal(focused, text('fr', 'quit.save'));
      await driver.execute(
        "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));",
      );
      await questionGone(driver);
      assert.equal(ended(pid), false, 'Escape ended the program');

      await askToClose(main);
      await questionShown(driver);
      // By the keyboard, as a user would: from the save, back to the discard.
      await pointInto(main);
      xdotool('key', 'shift+Tab');
      await driver.waitFor(
        `return document.activeElement.textContent === ${JSON.stringify(text('fr', 'quit.discard'))}`,
        { what: 'the focus on the discard' },
      );
      xdotool('key', 'Return');
      await waitUntil(() => ended(pid), { what: 'the program to end' });
    } finally {
      await stopApp(driver);
    }
  });

  test('"Enregistrer la table…" runs the table\'s save flow, then the program ends', async () => {
    const driver = await startApp(session.env);
    try {
      await makeEntries(driver);
      const main = await mainWindow();
      const pid = windowPid(main);
      await askToClose(main);
      await questionShown(driver);
      // The save is the default button: Return takes it.
      await pointInto(main);
      xdotool('key', 'Return');
      await waitFor(driver, '.password-input', 'the password dialog');
      const typed = await driver.execute(
        `for (const input of document.querySelectorAll('.password-input')) {
           input.value = arguments[0];
           input.dispatchEvent(new Event('input', { bubbles: true }));
         }
         const box = [...document.querySelectorAll('.modal')].at(-1);
         const ok = box.querySelector('.btn.primary');
         if (ok) ok.click();
         return !!ok;`,
        ['mot de passe sûr 42'],
      );
      assert.equal(typed, true);
      const saved = join(session.files, 'table.anomap');
      await answerSave(text('fr', 'table.saveTitle'), saved);
      await waitUntil(() => ended(pid), { what: 'the program to end once the table is saved' });
      assert.ok(statSync(saved).size > 0);
    } finally {
      await stopApp(driver);
    }
  });

  test('File > Quitter ends at once with nothing unsaved, and asks once entries are made', async () => {
    for (const entries of [false, true]) {
      const driver = await startApp(session.env);
      try {
        if (entries) await makeEntries(driver);
        const main = await mainWindow();
        const pid = windowPid(main);
        await pointInto(main);
        await menuKey(pid, main, 'alt+f', 1);
        xdotool('key', 'Up');
        xdotool('key', 'Return');
        if (!entries) {
          await waitUntil(() => ended(pid), { what: 'the program to end at once' });
          continue;
        }
        assert.deepEqual(await questionShown(driver), [text('fr', 'quit.title')]);
        await stay(driver, pid, 'File > Quitter');
        const info = await driver.executeAsync(
          'const done = arguments[0]; window.__velisk.invoke("table_info", {}).then(done, done);',
        );
        assert.equal(info.count, 2);
      } finally {
        await stopApp(driver);
      }
    }
  });

  test('Ctrl+Q and Ctrl+W ask as well once entries are made', async () => {
    const driver = await startApp(session.env);
    try {
      await makeEntries(driver);
      const main = await mainWindow();
      const pid = windowPid(main);
      for (const key of ['ctrl+q', 'ctrl+w']) {
        await pointInto(main);
        xdotool('key', key);
        assert.deepEqual(await questionShown(driver), [text('fr', 'quit.title')], key);
        await stay(driver, pid, key);
      }
    } finally {
      await stopApp(driver);
    }
  });
});
