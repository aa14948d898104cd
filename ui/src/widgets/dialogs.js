// Dialog boxes over the page: openModal({title, body, actions, wide, onClose})
// returns {close()}; an action is {label, kind: 'primary'|'ghost'|'danger', handler}.
// The overlay goes into the body, outside #app, so a render leaves it open.
import { buildElement } from './dom.js';
import { translate } from '../i18n/index.js';
import { icon } from './icons.js';
import { showError } from './toasts.js';

// A render while the dialog was open may have replaced the opener by a new
// element of the same id: that one takes the focus then.
function giveFocusBack(opener) {
  if (!opener || opener === document.body) return;
  const target = opener.isConnected ? opener : opener.id ? document.getElementById(opener.id) : null;
  if (target && typeof target.focus === 'function') target.focus();
}

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]';

// The controls of a dialog that Tab stops at, in order.
function focusStops(box) {
  return [...box.querySelectorAll(FOCUSABLE)].filter(
    (e) => !e.disabled && e.tabIndex >= 0 && !e.closest('[hidden]') && e.getClientRects().length > 0,
  );
}

// The control a dialog opens on: its first field, else its primary button;
// a dialog whose only action destroys something opens on its safe button, so
// that an Enter pressed on the way in keeps what is there (one that also offers
// a primary action, such as saving before quitting, opens on that); else the
// first stop, or the box itself, so that the keyboard and a screen reader are
// moved into it.
function firstFocus(box) {
  const danger = box.querySelector('.modal-foot .btn.danger');
  const primary = box.querySelector('.modal-foot .btn.primary');
  const safe = danger && !primary ? box.querySelector('.modal-foot .btn.ghost') : null;
  return safe ?? box.querySelector('input, textarea, select, .btn.primary') ?? focusStops(box)[0] ?? box;
}

// The open dialog of this title, if any: a second copy of it never opens.
function openDialogTitled(title) {
  return [...document.querySelectorAll('.overlay > .modal')].find((box) => box.getAttribute('aria-label') === title);
}

export function openModal({ title, body, actions = [], wide = false, onClose } = {}) {
  const twin = openDialogTitled(title ?? '');
  if (twin) {
    // The one already open keeps the focus; the second asker hears a dismissal.
    (twin.contains(document.activeElement) ? document.activeElement : firstFocus(twin)).focus();
    onClose?.();
    return { close: () => {}, element: twin };
  }
  const opener = document.activeElement;
  let closed = false;

  const close = () => {
    if (closed) return;
    closed = true;
    document.removeEventListener('keydown', onKey, true);
    overlay.remove();
    try {
      onClose?.();
    } finally {
      giveFocusBack(opener);
    }
  };

  // Every open dialog hears Escape first and keeps it from the page; the
  // event still reaches the other dialogs' listeners, so all of them close.
  // Tab and Shift+Tab go round the topmost dialog's controls, never to the
  // page behind it.
  function onKey(event) {
    if (event.key === 'Tab') {
      keepFocusInside(event);
      return;
    }
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
  }

  function keepFocusInside(event) {
    const overlays = document.querySelectorAll('.overlay');
    if (overlays[overlays.length - 1] !== overlay) return;
    const stops = focusStops(box);
    if (stops.length === 0) {
      event.preventDefault();
      return;
    }
    const first = stops[0];
    const last = stops[stops.length - 1];
    const active = document.activeElement;
    const outside = !box.contains(active);
    if (event.shiftKey && (outside || active === first)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (outside || active === last)) {
      event.preventDefault();
      first.focus();
    }
  }

  const button = (action) =>
    buildElement(
      'button',
      {
        type: 'button',
        class: action.kind ? `btn ${action.kind}` : 'btn',
        onclick: async () => {
          let outcome;
          try {
            outcome = await action.handler?.();
          } catch (error) {
            // A failing handler is shown and leaves its dialog open.
            showError(error);
            return;
          }
          if (outcome !== false) close();
        },
      },
      action.label,
    );

  const box = buildElement(
    'div',
    { class: wide ? 'modal wide' : 'modal', role: 'dialog', 'aria-modal': 'true', 'aria-label': title ?? '', tabIndex: -1 },
    buildElement(
      'div',
      { class: 'modal-head' },
      buildElement('h2', {}, title ?? ''),
      buildElement(
        'button',
        { type: 'button', class: 'icon-btn modal-close', title: translate('common.close'), onclick: close },
        icon('x'),
      ),
    ),
    buildElement('div', { class: 'modal-body' }, body),
    actions.length ? buildElement('div', { class: 'modal-foot' }, actions.map(button)) : null,
  );
  const overlay = buildElement('div', {
    class: 'overlay',
    onmousedown: (event) => {
      if (event.target === overlay) close();
    },
  }, box);

  document.addEventListener('keydown', onKey, true);
  document.body.append(overlay);
  // At once: a key pressed meanwhile would reach the control behind the overlay.
  firstFocus(box).focus();
  return { close, element: box };
}

export function confirmDialog(title, text, okLabel, danger = false) {
  return new Promise((resolve) => {
    let answer = false;
    openModal({
      title,
      body: buildElement('p', {}, text),
      actions: [
        { label: translate('common.cancel'), kind: 'ghost' },
        {
          label: okLabel,
          kind: danger ? 'danger' : 'primary',
          handler: () => {
            answer = true;
          },
        },
      ],
      onClose: () => resolve(answer),
    });
  });
}
