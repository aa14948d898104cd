// Step 1: opening and pasting documents, and the list of those loaded.
import { buildElement } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { goToStep } from '../../../app/navigation.js';
import { translate, plural, formatSize } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { isolated } from '../../../text/bidi.js';
import { openDialog, pasteDialog, selectDocument, removeDocument } from './documents.js';

export function docDetails(doc) {
  return [
    formatSize(doc.size),
    doc.encodingLabel,
    doc.kind === 'json' ? 'JSON' : translate(`eol.${doc.eol}`),
    plural('import.lines', doc.lines),
  ].join(' · ');
}

// The zone opens the file dialog on a click anywhere in it; it is no control
// of its own (it holds two), so the keyboard and a screen reader reach its
// buttons, "Ouvrir des fichiers" doing what the zone does.
function dropZone() {
  return buildElement(
    'div',
    {
      id: 'dropzone',
      class: 'dropzone',
      onclick: (event) => {
        if (event.target.closest('button')) return;
        openDialog();
      },
    },
    icon('upload', 'xl'),
    buildElement('h2', { class: 'dropzone-title' }, translate('import.dropTitle')),
    buildElement('p', { class: 'muted' }, translate('import.dropSub')),
    buildElement(
      'div',
      { class: 'row dropzone-actions' },
      buildElement(
        'button',
        {
          type: 'button',
          class: 'btn primary',
          id: 'open-files',
          onclick: (event) => {
            event.stopPropagation();
            openDialog();
          },
        },
        icon('folder'),
        translate('import.open'),
      ),
      buildElement(
        'button',
        {
          type: 'button',
          class: 'btn',
          id: 'paste-text-btn',
          onclick: (event) => {
            event.stopPropagation();
            pasteDialog();
          },
        },
        icon('clipboard'),
        translate('import.paste'),
      ),
    ),
  );
}

// A card is chosen by a click anywhere in it, or from the keyboard with its
// name's button; its remove button stands beside that one, not inside it.
// The card's id anchors the focus given back after a render.
function docCard(doc) {
  const active = doc.id === state.activeId;
  return buildElement(
    'div',
    {
      class: active ? 'card doc-card active' : 'card doc-card',
      id: `doc-card-${doc.id}`,
      'data-doc': doc.id,
      onclick: (event) => {
        if (event.target.closest('.doc-remove')) return;
        selectDocument(doc.id);
      },
    },
    buildElement(
      'button',
      {
        type: 'button',
        class: 'doc-select',
        id: `doc-select-${doc.id}`,
        'data-doc': doc.id,
        'aria-pressed': active ? 'true' : 'false',
        title: translate('import.selectDoc'),
      },
      icon(doc.kind === 'json' ? 'profile' : 'file', 'lg'),
      buildElement(
        'span',
        { class: 'doc-text' },
        buildElement(
          'span',
          { class: 'doc-name' },
          buildElement('strong', {}, isolated(doc.name)),
          active ? buildElement('span', { class: 'badge' }, translate('import.active')) : null,
        ),
        buildElement('span', { class: 'muted doc-details' }, docDetails(doc)),
      ),
    ),
    buildElement(
      'button',
      {
        type: 'button',
        class: 'icon-btn doc-remove',
        title: translate('import.remove'),
        onclick: () => removeDocument(doc.id),
      },
      icon('trash'),
    ),
  );
}

export function renderImportStep() {
  const n = state.docs.length;
  return buildElement(
    'section',
    { class: 'step-body import-step stack' },
    buildElement(
      'div',
      { class: 'card' },
      buildElement(
        'div',
        { class: 'card-body stack' },
        dropZone(),
        n > 0 ? buildElement('div', { class: 'doc-list stack' }, state.docs.map(docCard)) : null,
      ),
    ),
    buildElement(
      'p',
      { class: 'alert info privacy-note' },
      icon('shield'),
      // The crash-report state is not known to this step (it would take a call
      // at boot): the general note shows, true whatever that state is.
      buildElement('span', {}, translate('import.privacy')),
    ),
    buildElement(
      'footer',
      { class: 'step-foot' },
      buildElement('span', { class: 'muted' }, n > 1 ? translate('import.multiHelp', { n }) : ''),
      buildElement(
        'button',
        { type: 'button', class: 'btn primary', id: 'continue', disabled: n === 0, onclick: () => goToStep(2) },
        translate('common.continue'),
        icon('arrowRight'),
      ),
    ),
  );
}
