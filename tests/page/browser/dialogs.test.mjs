// Dialogs (focus, closing, Escape with two open, handlers) and toast timing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from '../rig.mjs';
import { text } from '../texts.mjs';

after(closeBrowser);

async function withPage(fn, options = {}) {
  const rig = await openPage({ entry: 'tests/page/browser/fixtures/dialogs_page.js', ...options });
  try {
    await rig.page.waitForSelector('#opener');
    // The fake clock stands still until the test moves it.
    if (options.clock) await rig.page.clock.pauseAt(Date.now() + 60_000);
    await fn(rig);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
}

const open = (rig, name, extra = '') =>
  rig.page.evaluate(
    ([name, extra]) => {
      const { openModal, buildElement: b } = window.__dialogs;
      const body = [b('p', {}, `corps ${name}`), extra === 'field' ? b('input', { id: `field-${name}` }) : null];
      window[`__${name}`] = openModal({
        title: `titre ${name}`,
        body,
        actions: [
          { label: 'non', kind: 'ghost', handler: () => window.__log.push(`${name}:no`) },
          { label: 'garder', handler: () => (window.__log.push(`${name}:keep`), false) },
          { label: 'oui', kind: 'primary', handler: async () => window.__log.push(`${name}:yes`) },
        ],
        onClose: () => window.__log.push(`${name}:closed`),
      });
    },
    [name, extra],
  );
const log = (rig) => rig.page.evaluate(() => window.__log.splice(0));
const overlays = (rig) => rig.page.$$eval('.overlay .modal', (m) => m.map((e) => e.getAttribute('aria-label')));
const focused = (rig) => rig.page.evaluate(() => document.activeElement.id || document.activeElement.textContent);

test('a dialog: its parts, the focus taken on opening, and the focus given back', async () => {
  await withPage(async (rig) => {
    await rig.page.focus('#opener');
    await open(rig, 'a');
    const shape = await rig.page.evaluate(() => {
      const box = document.querySelector('.overlay > .modal');
      return {
        inBody: box.parentElement.parentElement === document.body,
        role: box.getAttribute('role'),
        modal: box.getAttribute('aria-modal'),
        head: box.querySelector('.modal-head h2').textContent,
        close: box.querySelector('.modal-head button').title,
        foot: [...box.querySelectorAll('.modal-foot button')].map((b) => [b.textContent, b.className]),
      };
    });
    assert.deepEqual(shape, {
      inBody: true,
      role: 'dialog',
      modal: 'true',
      head: 'titre a',
      close: text('fr', 'common.close'),
      foot: [['non', 'btn ghost'], ['garder', 'btn'], ['oui', 'btn primary']],
    });
    // At once, so that no key reaches the opener behind the overlay.
    assert.equal(await focused(rig), 'oui');
    await rig.page.click('.modal-head button');
    assert.deepEqual(await overlays(rig), []);
    assert.deepEqual(await log(rig), ['a:closed']);
    assert.equal(await focused(rig), 'opener');

    // A field comes before the primary button.
    await open(rig, 'b', 'field');
    assert.equal(await focused(rig), 'field-b');
  }, { clock: true });
});

test('every dialog takes the focus: a danger one on its safe button, one without buttons on its box', async () => {
  await withPage(async (rig) => {
    const modals = () => rig.page.$$eval('.modal', (m) => m.length);
    const active = () =>
      rig.page.evaluate(() => {
        const e = document.activeElement;
        if (!e.closest('.modal')) return `outside:${e.id || e.tagName}`;
        return e.classList.contains('modal') ? 'box' : e.textContent;
      });
    // An opener that asks a danger question on Enter, as "Nouveau projet" does.
    await rig.page.evaluate(() => {
      const opener = document.getElementById('opener');
      opener.addEventListener('click', () => {
        window.__answer = window.__dialogs.confirmDialog('Nouveau projet', 'La table sera vidée.', 'Tout effacer', true);
      });
    });
    await rig.page.focus('#opener');
    await rig.page.keyboard.press('Enter');
    assert.equal(await active(), text('fr', 'common.cancel'));
    // A second Enter answers the dialog, never opens a second copy behind it.
    await rig.page.keyboard.press('Enter');
    assert.equal(await modals(), 0);
    assert.equal(await rig.page.evaluate(() => window.__answer), false);
    assert.equal(await active(), 'outside:opener');

    // Asked twice (a menu accelerator pressed twice): one dialog, the second asker told no.
    await rig.page.evaluate(() => {
      window.__first = window.__dialogs.confirmDialog('Supprimer ce profil ?', 'x', 'Supprimer', true);
      window.__second = window.__dialogs.confirmDialog('Supprimer ce profil ?', 'x', 'Supprimer', true);
    });
    assert.equal(await modals(), 1);
    assert.equal(await rig.page.evaluate(() => window.__second), false);
    assert.equal(await active(), text('fr', 'common.cancel'));
    await rig.page.click('.modal .btn.danger');
    assert.equal(await rig.page.evaluate(() => window.__first), true);

    // Nothing to focus but its close button, or nothing at all.
    await rig.page.evaluate(() => window.__dialogs.openModal({ title: 'info', body: 'texte' }));
    assert.equal(await active(), '');
    assert.equal(await rig.page.evaluate(() => document.activeElement.classList.contains('modal-close')), true);
  });
});

test('actions: a handler is awaited, false keeps the dialog; the overlay closes it, the box does not', async () => {
  await withPage(async (rig) => {
    await open(rig, 'a');
    await rig.page.click('text=garder');
    assert.deepEqual(await overlays(rig), ['titre a']);
    assert.deepEqual(await log(rig), ['a:keep']);
    await rig.page.click('text=oui');
    await rig.page.waitForFunction(() => !document.querySelector('.overlay'));
    assert.deepEqual(await log(rig), ['a:yes', 'a:closed']);

    await open(rig, 'b');
    const press = (selector) =>
      rig.page.$eval(selector, (e) => e.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    await press('.modal-body p'); // inside the box
    assert.deepEqual(await overlays(rig), ['titre b']);
    await press('.overlay'); // on the overlay
    assert.deepEqual(await overlays(rig), []);
    assert.deepEqual(await log(rig), ['b:closed']);
  });
});

test('Tab and Shift+Tab go round the topmost dialog, never to the page behind', async () => {
  await withPage(async (rig) => {
    const where = () =>
      rig.page.evaluate(() => {
        const e = document.activeElement;
        const dialog = e.closest('.overlay') ? [...document.querySelectorAll('.overlay')].indexOf(e.closest('.overlay')) : 'page';
        return `${dialog}:${e.classList.contains('modal-close') ? 'close' : e.id || e.textContent}`;
      });
    const press = async (key, times) => {
      const seen = [];
      for (let i = 0; i < times; i += 1) {
        await rig.page.keyboard.press(key);
        seen.push(await where());
      }
      return seen;
    };
    // Each dialog first gives the focus to its field or primary button.
    const settled = (expected) => rig.page.waitForFunction((e) => {
      const overlays = [...document.querySelectorAll('.overlay')];
      const a = document.activeElement;
      return `${overlays.indexOf(a.closest('.overlay'))}:${a.id || a.textContent}` === e;
    }, expected);
    await rig.page.focus('#opener');
    await open(rig, 'a', 'field');
    await settled('0:field-a');
    assert.deepEqual(await press('Tab', 5), ['0:non', '0:garder', '0:oui', '0:close', '0:field-a']);
    assert.deepEqual(await press('Shift+Tab', 3), ['0:close', '0:oui', '0:garder']);

    // With a second dialog over the first, only the second is gone round.
    await open(rig, 'b');
    await settled('1:oui');
    assert.deepEqual(await press('Tab', 2), ['1:close', '1:non']);
    assert.deepEqual(await press('Shift+Tab', 2), ['1:close', '1:oui']);
  });
});

test('Escape closes every open dialog and goes no further', async () => {
  await withPage(async (rig) => {
    await rig.page.evaluate(() => document.addEventListener('keydown', (e) => window.__log.push(`page:${e.key}`)));
    await rig.page.focus('#opener');
    await open(rig, 'a');
    await open(rig, 'b', 'field');
    assert.deepEqual(await overlays(rig), ['titre a', 'titre b']);
    await rig.page.keyboard.press('Escape');
    assert.deepEqual(await overlays(rig), []);
    assert.deepEqual((await log(rig)).sort(), ['a:closed', 'b:closed']);
    // Escape with no dialog open is the page's again.
    await rig.page.keyboard.press('Escape');
    assert.deepEqual(await log(rig), ['page:Escape']);
  });
});

test('a failing handler is shown and leaves its dialog open', async () => {
  await withPage(async (rig) => {
    await rig.page.evaluate(() =>
      window.__dialogs.openModal({
        title: 't',
        body: 'b',
        actions: [{ label: 'échoue', kind: 'primary', handler: async () => Promise.reject({ code: 'io', detail: 'disque plein' }) }],
      }),
    );
    await rig.page.click('text=échoue');
    await rig.page.waitForSelector('.toast.error');
    assert.deepEqual(await overlays(rig), ['t']);
  });
});

test('confirmDialog resolves true only for its OK button', async () => {
  await withPage(async (rig) => {
    const ask = (danger) =>
      rig.page.evaluate((danger) => {
        window.__answer = window.__dialogs.confirmDialog('Supprimer ?', 'Le profil sera supprimé.', 'Supprimer', danger);
      }, danger);
    const answer = () => rig.page.evaluate(() => window.__answer);

    await ask(true);
    assert.deepEqual(
      await rig.page.$$eval('.modal-foot button', (b) => b.map((e) => [e.textContent, e.className])),
      [[text('fr', 'common.cancel'), 'btn ghost'], ['Supprimer', 'btn danger']],
    );
    assert.equal(await rig.page.$eval('.modal-body p', (p) => p.textContent), 'Le profil sera supprimé.');
    await rig.page.click('.modal-foot .btn.danger');
    assert.equal(await answer(), true);

    await ask(false);
    assert.equal(await rig.page.$eval('.modal-foot .btn:last-child', (e) => e.className), 'btn primary');
    await rig.page.click('.modal-foot .btn.ghost');
    assert.equal(await answer(), false);

    await ask(false);
    await rig.page.keyboard.press('Escape');
    assert.equal(await answer(), false);
  });
});

test('a toast of 4,500 ms starts to leave at 4.5 s and is gone at 4.8 s', async () => {
  await withPage(async (rig) => {
    await rig.page.evaluate(() => window.__dialogs.showToast('Enregistré.', 'ok'));
    const state = () => rig.page.$$eval('#toasts .toast', (t) => t.map((e) => e.className));
    const box = await rig.page.$eval('#toasts', (e) => [e.className, e.getAttribute('role'), e.getAttribute('aria-live'), e.parentElement === document.body]);
    assert.deepEqual(box, ['toasts', 'status', 'polite', true]);
    assert.equal(await rig.page.$eval('.toast', (e) => [...e.querySelectorAll('svg')].map((s) => s.getAttribute('class')).join()), 'icon icon-check,icon icon-x');
    await rig.page.clock.runFor(4499);
    assert.deepEqual(await state(), ['toast ok']);
    await rig.page.clock.runFor(1);
    assert.deepEqual(await state(), ['toast ok leaving']);
    await rig.page.clock.runFor(299);
    assert.deepEqual(await state(), ['toast ok leaving']);
    await rig.page.clock.runFor(1);
    assert.deepEqual(await state(), []);

    // Kinds, their order, the close button, and the error toast's 9 s.
    await rig.page.evaluate(() => {
      window.__dialogs.showToast('a', 'warn');
      window.__dialogs.showToast('b');
      window.__dialogs.showError('Command x not found');
    });
    assert.deepEqual(await state(), ['toast warn', 'toast info', 'toast error']);
    await rig.page.click('.toast.warn button');
    assert.deepEqual(await state(), ['toast info', 'toast error']);
    await rig.page.clock.runFor(4800);
    assert.deepEqual(await state(), ['toast error']);
    await rig.page.clock.runFor(9300 - 4800);
    assert.deepEqual(await state(), []);
  }, { clock: true });
});
