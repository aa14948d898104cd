// Words for a screen reader alone, after a change that shows only as a moved
// mark: one polite status line outside #app, so that no render replaces it
// before it is read.
let line = null;

export function announce(text) {
  if (typeof document === 'undefined' || !text) return;
  if (!line || !line.isConnected) {
    line = document.createElement('div');
    line.id = 'announcer';
    line.className = 'visually-hidden';
    line.setAttribute('role', 'status');
    line.setAttribute('aria-live', 'polite');
    document.body.append(line);
  }
  // The same words twice are read twice: the line is emptied first.
  line.textContent = '';
  line.textContent = text;
}
