// The page's four remembered choices (the window keeps its zoom level beside
// them, under the same prefix). A read that fails counts as absent; a
// write that fails is ignored (a locked-down web view still works, it forgets).
const PREFIX = 'veilmaskwright.';

export function readStored(name) {
  try {
    return window.localStorage.getItem(PREFIX + name);
  } catch {
    return null;
  }
}

export function writeStored(name, value) {
  try {
    window.localStorage.setItem(PREFIX + name, String(value));
  } catch {
    // ignored: the choice holds until the page closes
  }
}
