// The page's render function: registered once at boot (the shell's), called by
// every change of state that must show.
let renderer = () => {};

export function setRenderer(fn) {
  renderer = fn;
}

export function render() {
  renderer();
}
