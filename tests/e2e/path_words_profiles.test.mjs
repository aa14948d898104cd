// Words typed in the words view, the settings saved as a profile, two changes
// undone with Ctrl+Z from the real keyboard, the profile applied, exported
// through the save dialog, deleted, imported back and deleted again.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  pathSession, text, pluralText, xdotool, click, setValue, answerOpen, answerSave, waitText, textsOf,
  clearToasts, pointIntoWindow, screenshot,
} from './page_steps.mjs';
import { TYPING_DELAY_MS } from '../../ui/src/undo/settings_history.js';

const session = pathSession('profiles');

// The words view as the user sees it: each row's word and replacement, and the case box.
const wordsShown = (d) =>
  d.execute(
    `return {
       rows: [...document.querySelectorAll('.word-row')].map((r) =>
         [r.querySelector('.word-input').value, r.querySelector('.replacement-input').value]),
       ignoreCase: document.getElementById('words-ignore-case').checked,
     };`,
  );

async function typeWord(d, index, word, replacement) {
  await setValue(d, `#word-${index}`, word);
  await setValue(d, `#replacement-${index}`, replacement);
}

// Ctrl+Z from the keyboard, the focus out of every text field.
async function undoByKey(d) {
  await d.execute('document.activeElement?.blur();');
  assert.equal(await d.execute('return document.activeElement === document.body'), true);
  await pointIntoWindow(600, 500);
  xdotool('key', 'ctrl+z');
}

const profileNames = (d) => textsOf(d, '.profile-card .profile-name-text');

// Watches the page's typing timer: a burst of typing becomes one settings step
// when its timer runs, and `window.__typingTimers` holds the timers still due.
const watchTypingTimer = (d) =>
  d.execute(
    `const set = window.setTimeout;
     const clear = window.clearTimeout;
     window.__typingTimers = new Set();
     window.setTimeout = (fn, ms, ...rest) => {
       if (ms !== ${TYPING_DELAY_MS}) return set(fn, ms, ...rest);
       const id = set((...args) => {
         window.__typingTimers.delete(id);
         fn(...args);
       }, ms, ...rest);
       window.__typingTimers.add(id);
       return id;
     };
     window.clearTimeout = (id) => {
       window.__typingTimers.delete(id);
       clear(id);
     };`,
  );

test('words, a profile, undo by keys, apply, export, import, delete', { skip: session.skip }, async () => {
  const { driver } = session;
  await watchTypingTimer(driver);
  await click(driver, '#tab-words');
  await click(driver, '#word-add');
  await typeWord(driver, 0, 'Durand', 'CLIENT_A');
  await click(driver, '#word-add');
  await typeWord(driver, 1, 'Acme SA', 'SOCIETE_1');
  const saved = { rows: [['Durand', 'CLIENT_A'], ['Acme SA', 'SOCIETE_1']], ignoreCase: false };
  assert.deepEqual(await wordsShown(driver), saved);
  await screenshot(driver, 'words');
  // Typing is recorded as one step once the typing timer has run; a change
  // made before then would make one step of both.
  await driver.waitFor('return window.__typingTimers.size === 0', { what: 'the typing recorded as a step' });

  await click(driver, '#tab-profiles');
  await driver.waitFor("return !!document.querySelector('#view-profiles .empty')", { what: 'the empty list' });
  await setValue(driver, '#profile-name', 'Export CRM');
  await click(driver, '#profile-save');
  await waitText(driver, '#toasts .toast-text', text('fr', 'profiles.saved', { name: '\u2068Export CRM\u2069' }));
  await waitText(driver, '.profile-card .profile-name-text', 'Export CRM');
  assert.match((await textsOf(driver, '.profile-card .profile-summary'))[0], new RegExp(pluralText('fr', 'profiles.words', 2)));

  // Two changes, then two Ctrl+Z from the keyboard: the saved words come back.
  await click(driver, '#tab-words');
  await click(driver, '.word-row .icon-btn');
  await click(driver, '#words-ignore-case');
  assert.deepEqual(await wordsShown(driver), { rows: [['Acme SA', 'SOCIETE_1']], ignoreCase: true });
  await undoByKey(driver);
  await driver.waitFor("return document.getElementById('words-ignore-case').checked === false", { what: 'the first undo' });
  assert.deepEqual(await wordsShown(driver), { rows: [['Acme SA', 'SOCIETE_1']], ignoreCase: false });
  await undoByKey(driver);
  await driver.waitFor("return document.querySelectorAll('.word-row').length === 2", { what: 'the second undo' });
  assert.deepEqual(await wordsShown(driver), saved);

  // Everything removed, then the profile applied: the words are back.
  await click(driver, '.word-row .icon-btn');
  await click(driver, '.word-row .icon-btn');
  await driver.waitFor("return document.querySelectorAll('.word-row').length === 0");
  await click(driver, '#tab-profiles');
  await click(driver, '.profile-card .profile-apply');
  await waitText(driver, '#toasts .toast-text', text('fr', 'profiles.applied', { name: '\u2068Export CRM\u2069' }));
  await click(driver, '#tab-words');
  assert.deepEqual(await wordsShown(driver), saved);

  // Exported through the save dialog: the file holds the profile.
  const exported = join(session.files, 'crm.json');
  await click(driver, '#tab-profiles');
  await click(driver, '.profile-card .profile-export');
  await answerSave(text('fr', 'profiles.exportTitle'), exported);
  await waitText(driver, '#toasts .toast-text', text('fr', 'profiles.exported'));
  assert.ok(existsSync(exported));
  const onDisk = JSON.parse(readFileSync(exported, 'utf8'));
  assert.equal(onDisk.name, 'Export CRM');
  assert.deepEqual(onDisk.config.words.map((w) => [w.word, w.replacement]), saved.rows);

  // Deleted (confirmed), imported back from the file, deleted again.
  const remove = async () => {
    await click(driver, '.profile-card .profile-delete');
    await waitText(driver, '.overlay .modal-head h2', text('fr', 'profiles.deleteTitle'));
    await click(driver, '.overlay .modal-foot .btn.danger');
    await driver.waitFor("return !!document.querySelector('#view-profiles .empty')", { what: 'the empty list' });
  };
  await remove();
  await clearToasts(driver);
  await click(driver, '#profile-import');
  await answerOpen(text('fr', 'profiles.importTitle'), exported);
  await waitText(driver, '#toasts .toast-text', text('fr', 'profiles.imported', { name: '\u2068Export CRM\u2069' }));
  await waitText(driver, '.profile-card .profile-name-text', 'Export CRM');
  assert.deepEqual(await profileNames(driver), ['Export CRM']);
  await screenshot(driver, 'profiles');
  await remove();
  assert.deepEqual(await profileNames(driver), []);
});
