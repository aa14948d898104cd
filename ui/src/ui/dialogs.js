// Dialog boxes over the page: openModal({title, body, actions, wide, onClose})
// returns {close()}; an action is {label, kind: 'primary'|'ghost'|'danger', handler}.
export function openModal({ title, body, actions = [], wide = false, onClose } = {}) {
  void title, body, actions, wide;
  return { close: () => onClose?.() };
}

export function confirmDialog(title, text, okLabel, danger = false) {
  void title, text, okLabel, danger;
  return Promise.resolve(false);
}
