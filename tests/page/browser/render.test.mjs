// render() rebuilds #app and gives back scroll offsets, the focus and the caret;
// the element builder makes nothing from strings but text.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from '../rig.mjs';

after(closeBrowser);

async function withPage(fn) {
  const rig = await openPage({ entry: 'tests/page/browser/fixtures/render_page.js' });
  try {
    await rig.page.waitForSelector('#main');
    await fn(rig);
    assert.deepEqual(rig.errors, []);
  } finally {
    await rig.close();
  }
}

const offsets = (rig) =>
  rig.page.evaluate(() => ({
    boxes: [...document.querySelectorAll('.table-scroll, .ruler-scroll')].map((e) => [e.className, e.scrollLeft, e.scrollTop]),
    main: document.getElementById('main').scrollTop,
  }));

test('scroll offsets come back by position, with the main area\'s', async () => {
  await withPage(async (rig) => {
    await rig.page.evaluate(() => {
      const boxes = document.querySelectorAll('.table-scroll, .ruler-scroll');
      [[120, 340], [700, 0], [55, 66]].forEach(([left, top], i) => {
        boxes[i].scrollLeft = left;
        boxes[i].scrollTop = top;
      });
      document.getElementById('main').scrollTop = 900;
      document.getElementById('main').__old = true;
    });
    const before = await offsets(rig);
    assert.deepEqual(before.boxes, [['table-scroll', 120, 340], ['ruler-scroll', 700, 0], ['table-scroll', 55, 66]]);
    await rig.page.evaluate(() => window.__render());
    assert.equal(await rig.page.evaluate(() => document.getElementById('main').__old), undefined, 'rebuilt');
    assert.deepEqual(await offsets(rig), before);
  });
});

test('the focused field keeps the focus, its caret and its selection', async () => {
  await withPage(async (rig) => {
    const state = () =>
      rig.page.evaluate(() => {
        const a = document.activeElement;
        return { id: a.id, start: a.selectionStart, end: a.selectionEnd, direction: a.selectionDirection };
      });
    await rig.page.evaluate(() => (window.__values = { text: 'Dupont Jean', area: 'ligne 1\nligne 2\nligne 3' }));
    await rig.page.evaluate(() => window.__render());

    await rig.page.focus('#f-text');
    await rig.page.evaluate(() => document.activeElement.setSelectionRange(2, 6, 'backward'));
    await rig.page.evaluate(() => window.__render());
    assert.deepEqual(await state(), { id: 'f-text', start: 2, end: 6, direction: 'backward' });

    await rig.page.focus('#f-area');
    await rig.page.evaluate(() => document.activeElement.setSelectionRange(9, 9));
    const before = await state();
    await rig.page.evaluate(() => window.__render());
    assert.deepEqual(await state(), before);
    assert.deepEqual([before.id, before.start, before.end], ['f-area', 9, 9]);
    // Typing goes on where the caret was.
    await rig.page.keyboard.type('X');
    assert.equal(await rig.page.$eval('#f-area', (e) => e.value), 'ligne 1\nlXigne 2\nligne 3');

    // A number field has no caret to give back; it keeps the focus.
    await rig.page.focus('#f-number');
    await rig.page.evaluate(() => window.__render());
    assert.equal((await state()).id, 'f-number');
  });
});

test('a field without an id keeps the focus, found by what it is; one outside #app keeps it', async () => {
  await withPage(async (rig) => {
    await rig.page.focus('.no-id');
    await rig.page.evaluate(() => window.__render());
    assert.equal(await rig.page.evaluate(() => document.activeElement.className), 'no-id');

    await rig.page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'f-text';
      input.value = 'dans un dialogue';
      document.body.append(input);
      input.focus();
      input.setSelectionRange(3, 4);
    });
    await rig.page.evaluate(() => window.__render());
    assert.deepEqual(
      await rig.page.evaluate(() => [document.activeElement.parentElement === document.body, document.activeElement.selectionStart]),
      [true, 3],
    );
  });
});

test('the builder: handlers from functions only, text never read as markup', async () => {
  await withPage(async (rig) => {
    const built = await rig.page.evaluate(() => {
      let clicks = 0;
      const b = window.__build;
      const button = b(
        'button',
        { onmouseover: 'window.__ran = true', ONCLICK: 'window.__ran = true', onclick: () => clicks++, class: 'btn', disabled: false, title: 'T', 'data-x': true, hidden: null },
        '<b>gras</b>',
        null,
        false,
        [0, ['a', [b('i', {}, 'i')]]],
      );
      document.body.append(button);
      button.click();
      button.dispatchEvent(new MouseEvent('mouseover'));
      return {
        html: button.innerHTML,
        attributes: button.getAttributeNames().sort(),
        ran: window.__ran === true,
        clicks,
        disabled: button.disabled,
      };
    });
    assert.equal(built.html, '&lt;b&gt;gras&lt;/b&gt;0a<i>i</i>');
    assert.deepEqual(built.attributes, ['class', 'data-x', 'title']);
    assert.equal(built.ran, false);
    assert.equal(built.clicks, 1);
    assert.equal(built.disabled, false);
  });
});

test('the builder writes "false" for attributes that are on by default, and styles through the style object', async () => {
  await withPage(async (rig) => {
    const built = await rig.page.evaluate(() => {
      const b = window.__build;
      const attributes = (node) => Object.fromEntries(node.getAttributeNames().map((n) => [n, node.getAttribute(n)]));
      const cases = [
        b('textarea', { spellcheck: false, draggable: false, hidden: false }),
        b('textarea', { spellcheck: true, draggable: true }),
        b('div', { draggable: false, spellcheck: null }),
      ];
      const bar = b('div', { class: 'bar', style: { width: '40%' } });
      document.body.append(...cases, bar);
      return {
        cases: cases.map((node) => [attributes(node), node.spellcheck, node.draggable]),
        bar: [attributes(bar), bar.style.width],
      };
    });
    assert.deepEqual(built.cases, [
      [{ spellcheck: 'false', draggable: 'false' }, false, false],
      [{ spellcheck: 'true', draggable: 'true' }, true, true],
      [{ draggable: 'false' }, true, false],
    ]);
    // The style attribute the element gets comes from its style object, which
    // the page's policy allows (the rig fails a test on any refusal).
    assert.deepEqual(built.bar, [{ class: 'bar', style: 'width: 40%;' }, '40%']);
  });
});

test('a rebuild asked for while a button is held waits for the release, so the click lands', async () => {
  await withPage(async (rig) => {
    const box = await rig.page.locator('#f-button').boundingBox();
    await rig.page.mouse.move(box.x + 5, box.y + 5);
    await rig.page.mouse.down();
    const before = await rig.page.evaluate(() => {
      document.getElementById('f-button').__old = true;
      const count = window.__renders();
      window.__render();
      return count;
    });
    assert.equal(await rig.page.evaluate(() => window.__renders()), before, 'no rebuild while pressed');
    await rig.page.mouse.up();
    assert.equal(await rig.page.evaluate(() => window.__clicks), 1);
    await rig.page.waitForFunction((n) => window.__renders() === n + 1, before);
    assert.equal(await rig.page.evaluate(() => document.getElementById('f-button').__old), undefined, 'rebuilt after');
  });
});
