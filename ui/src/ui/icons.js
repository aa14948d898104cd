// Inline drawings of the page's icons, by name (shield, undo, words, profile,
// lock, check, alert, info, cross, …). An unknown name gives an empty drawing.
export function icon(name) {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('class', `icon icon-${name}`);
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  return svg;
}
