// Stands in for the page's dialogs while their module is still a placeholder:
// the same overlay, box and buttons, removed on close.
import { translate } from '../../../ui/src/i18n/index.js';

export function openModal({ title, body, actions = [], wide = false, onClose } = {}) {
  const overlay = document.createElement('div');
  overlay.className = 'overlay';
  const box = document.createElement('div');
  box.className = wide ? 'modal wide' : 'modal';
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-label', title ?? '');
  const head = document.createElement('div');
  head.className = 'modal-head';
  head.textContent = title ?? '';
  const closeButton = document.createElement('button');
  closeButton.className = 'icon-btn modal-close';
  closeButton.textContent = '×';
  head.append(closeButton);
  const main = document.createElement('div');
  main.className = 'modal-body';
  if (body) main.append(body);
  const foot = document.createElement('div');
  foot.className = 'modal-foot';
  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    overlay.remove();
    onClose?.();
  };
  for (const action of actions) {
    const button = document.createElement('button');
    button.className = action.kind ? `btn ${action.kind}` : 'btn';
    button.textContent = action.label;
    button.addEventListener('click', async () => {
      const outcome = await action.handler?.();
      if (outcome !== false) close();
    });
    foot.append(button);
  }
  closeButton.addEventListener('click', close);
  box.append(head, main, foot);
  overlay.append(box);
  document.body.append(overlay);
  return { close };
}

export function confirmDialog(title, text, okLabel, danger = false) {
  return new Promise((resolve) => {
    let answer = false;
    const p = document.createElement('p');
    p.textContent = text;
    openModal({
      title,
      body: p,
      actions: [
        { label: translate('common.cancel'), kind: 'ghost' },
        { label: okLabel, kind: danger ? 'danger' : 'primary', handler: () => { answer = true; } },
      ],
      onClose: () => resolve(answer),
    });
  });
}
