// The page's element builder: every element of the page is made here.
const PROPERTIES = new Set([
  'value', 'checked', 'disabled', 'selected', 'type', 'placeholder', 'min', 'max', 'step', 'title',
  'htmlFor', 'id', 'name', 'tabIndex', 'readOnly', 'rows', 'spellcheck', 'autofocus',
]);
// Attributes that take the words "true" and "false" and are on by default for
// some elements: false is written as "false", never left out.
const TRUE_FALSE = new Set(['spellcheck', 'draggable']);

function appendChildren(node, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) appendChildren(node, child);
    else if (child instanceof Node) node.append(child);
    else node.append(document.createTextNode(String(child)));
  }
}

// buildElement('button', {class: 'btn', onclick: fn}, 'Label', [more, children])
// `style` is an object of style properties ({width: '40%'}): the page's policy
// refuses a style attribute, not the element's style object.
export function buildElement(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (typeof value === 'boolean' && TRUE_FALSE.has(name)) {
      node.setAttribute(name, String(value));
      continue;
    }
    if (value === null || value === undefined || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'style' && typeof value === 'object') Object.assign(node.style, value);
    else if (/^on/i.test(name)) {
      // Handlers are functions only: a text here would be a script made from data.
      if (typeof value === 'function') node.addEventListener(name.slice(2), value);
    } else if (PROPERTIES.has(name)) node[name] = value;
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  appendChildren(node, children);
  return node;
}
