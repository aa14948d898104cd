// Document-wide keys: Ctrl (or Meta) with Z or Y undo and redo a setting,
// except in a field that keeps its own editing history.
import { runAction } from './actions.js';
import { ACTION } from './action_names.js';

function keepsOwnUndo(target) {
  if (!target || typeof target !== 'object') return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === 'TEXTAREA') return true;
  if (tag === 'INPUT') return target.type !== 'checkbox' && target.type !== 'radio';
  return false;
}

export function onKeyDown(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  const key = String(event.key ?? '').toLowerCase();
  if (key !== 'z' && key !== 'y') return;
  if (keepsOwnUndo(event.target)) return;
  event.preventDefault();
  if (key === 'z' && !event.shiftKey) runAction(ACTION.undo);
  else runAction(ACTION.redo);
}

// The web view's own context menu serves only where text is edited or read.
export function onContextMenu(event) {
  const target = event.target;
  const element = target instanceof Element ? target : target?.parentElement;
  if (element?.closest('input, textarea, pre, output')) return;
  event.preventDefault();
}
