// Whether a piece of the page's text is laid out as it reads: each character
// of `part` (found in one text node under the first element matching
// `selector`) stands to the right of the one before. A value that reorders the
// text around it turns this around. Null when the part is not found.
export function laidOutInOrder(page, selector, part) {
  return page.$eval(
    selector,
    (root, part) => {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(part);
        if (at === -1) continue;
        const range = document.createRange();
        const lefts = [];
        for (let i = 0; i < part.length; i += 1) {
          range.setStart(node, at + i);
          range.setEnd(node, at + i + 1);
          lefts.push(range.getBoundingClientRect().left);
        }
        return lefts.every((x, i) => i === 0 || x > lefts[i - 1]);
      }
      return null;
    },
    part,
  );
}

// A name as the page writes it into a plain-text message.
export const isolatedName = (name) => `\u2068${name}\u2069`;
