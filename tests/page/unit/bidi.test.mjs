// Values kept apart from the page's own text: names shown with their
// direction controls written out, texts cut around the words that hold them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shownName, isolate, bidiPieces } from '../../../ui/src/text/bidi.js';

test('a name shows its lasting direction controls written out, inside isolate marks in plain text', () => {
  const cases = [
    ['clients\u202Evsc.txt', 'clients[U+202E]vsc.txt'],
    ['\u202Aa\u202B\u202C\u202D', '[U+202A]a[U+202B][U+202C][U+202D]'],
    ['\u2066x\u2067y\u2068z\u2069', '[U+2066]x[U+2067]y[U+2068]z[U+2069]'],
    // Letters of a right-to-left script and the marks are no controls that last.
    ['עברית\u200F.csv', 'עברית\u200F.csv'],
    ['', ''],
    [null, ''],
    [42, '42'],
  ];
  for (const [name, shown] of cases) {
    assert.equal(shownName(name), shown, JSON.stringify(name));
    assert.equal(isolate(name), `\u2068${shown}\u2069`, JSON.stringify(name));
  }
});

test('a long text is cut around each word or cell that holds a control, and joins back exactly', () => {
  const cases = [
    ['Bonjour Jean, à demain', ['Bonjour Jean, à demain']],
    ['Bonjour \u202EJean, merci', ['Bonjour ', '\u202EJean', ', merci']],
    // The cells of a table line are runs of their own.
    ['NOM_1;\u202ELyon;fin|x\u202E,y', ['NOM_1;', '\u202ELyon', ';fin|', 'x\u202E', ',y']],
    ['\u202Ea\n\u2067b\u2069 c\u202C', ['', '\u202Ea', '\n', '\u2067b\u2069', ' ', 'c\u202C', '']],
    ['', ['']],
  ];
  for (const [text, pieces] of cases) {
    assert.deepEqual(bidiPieces(text), pieces, JSON.stringify(text));
    assert.equal(bidiPieces(text).join(''), text);
  }
  // Odd places hold the words with controls and only them.
  const pieces = bidiPieces('x \u202Ey z \u2066w');
  pieces.forEach((p, i) => assert.equal(/[\u202A-\u202E\u2066-\u2069]/.test(p), i % 2 === 1, JSON.stringify(p)));
});
