// A sheet of the page's shared elements (cards, buttons, alerts, a data table with
// every cell state, a dialog and toasts), drawn with the page's own builder, icons
// and texts. Bundled into a page by the look tests and the screenshot script:
// window.__lookDemo(lang) replaces the page's content with the sheet.
import { buildElement as el } from '../../ui/src/widgets/dom.js';
import { icon } from '../../ui/src/widgets/icons.js';
import { translate as t, plural, setLanguage, formatSize } from '../../ui/src/i18n/index.js';

function topBar() {
  const tabs = [['anonymize', 'shield'], ['reidentify', 'undo'], ['words', 'words'], ['profiles', 'profile']];
  return el('header', { class: 'topbar' },
    el('div', { class: 'brand' }, el('span', { class: 'logo' }, icon('shield')), 'Velisk'),
    el('nav', { class: 'tabs', role: 'tablist' },
      tabs.map(([view, name], i) => el('button', { class: i === 0 ? 'tab on' : 'tab', role: 'tab' }, icon(name), t(`nav.${view}`)))),
    el('button', { class: 'table-chip', title: t('table.view') }, icon('lock'), plural('table.count', 1234)));
}

function stepper() {
  const labels = ['steps.import', 'steps.columns', 'steps.export'];
  return el('ol', { class: 'stepper' }, labels.map((key, i) =>
    el('li', {}, el('button', { class: i === 0 ? 'step done' : i === 1 ? 'step on' : 'step', disabled: i === 2 },
      el('span', { class: 'badge' }, i === 0 ? icon('check') : String(i + 1)), t(key)))));
}

function dataTable() {
  const head = ['nom', 'email', 'mac', 'ville'];
  const rows = [
    [1, ['Dupont', 'j.dupont@exemple.fr', '3C:22:FB:A1:09:7E', 'Lyon']],
    [2, ['Martin', 'c.martin@exemple.fr', '5A:91:0C:E4:2B:D3', 'Nantes, une ville dont le nom est long pour voir la coupure']],
    [3, ['Durand', 'p.durand@exemple.fr']],
    [4, ['Bernard', 'm.bernard@exemple.fr', '00:1B:44:11:3A:B7', 'Lille']],
  ];
  const state = (c) => (c === 1 ? 'sel' : c === 3 ? 'deleted' : '');
  return el('div', { class: 'table-scroll' },
    el('table', { class: 'data-table' },
      el('thead', {}, el('tr', {}, el('th', { class: 'ln' }, '#'),
        head.map((h, c) => el('th', { class: state(c) || null, title: h },
          el('div', {}, h),
          el('select', { title: t('modes.choose') }, el('option', {}, t(c === 1 ? 'modes.numbering' : c === 3 ? 'modes.delete' : 'modes.keep'))))))),
      el('tbody', {}, rows.map(([n, cells]) => {
        const irregular = cells.length < head.length;
        return el('tr', { class: irregular ? 'irregular' : null, title: irregular ? t('columns.irregularRow', { n: cells.length, m: head.length }) : null },
          el('td', { class: 'ln' }, irregular ? icon('alert') : null, String(n)),
          head.map((_, c) => el('td', { class: [state(c), c >= cells.length ? 'missing' : ''].filter(Boolean).join(' ') || null }, cells[c] ?? '')));
      }))));
}

function modal() {
  return el('div', { class: 'overlay' },
    el('div', { class: 'modal', role: 'dialog', 'aria-modal': 'true' },
      el('div', { class: 'modal-head' }, el('h2', {}, t('table.newTitle')), el('button', { class: 'icon-btn', title: t('common.close') }, icon('x'))),
      el('div', { class: 'modal-body' }, el('p', {}, t('table.newHelp')),
        el('input', { type: 'password', placeholder: t('password.placeholder') }),
        el('p', { class: 'help' }, t('password.warning'))),
      el('div', { class: 'modal-foot' },
        el('button', { class: 'btn ghost' }, t('common.cancel')),
        el('button', { class: 'btn danger' }, t('table.newOk')))));
}

function toasts() {
  const kinds = [['ok', 'check', plural('import.added', 2)], ['warn', 'alert', plural('table.ignoredSame', 3)], ['error', 'alert', t('errors.wrongPassword')], ['info', 'info', t('update.autoOn')]];
  return el('div', { class: 'toasts', id: 'toasts', role: 'status' }, kinds.map(([kind, name, text]) =>
    el('div', { class: `toast ${kind}` }, icon(name), el('div', {}, text), el('button', { class: 'icon-btn', title: t('common.close') }, icon('x')))));
}

function sheet() {
  return el('div', { class: 'view view-wide' },
    stepper(),
    el('div', { class: 'view-head' }, el('h1', {}, t('reid.title')), el('p', { class: 'help' }, t('reid.help')),
      el('span', { class: 'pill' }, icon('lock'), plural('table.count', 12), el('button', { class: 'btn small ghost' }, t('reid.openTable')))),
    el('div', { class: 'dropzone', id: 'dropzone', role: 'button', tabindex: '0' },
      icon('upload', 'xl'), el('h2', {}, t('import.dropTitle')), el('p', { class: 'muted' }, t('import.dropSub')),
      el('div', { class: 'row' }, el('button', { class: 'btn primary' }, icon('folder'), t('import.open')), el('button', { class: 'btn' }, icon('clipboard'), t('import.paste')))),
    el('div', { class: 'layout-2' },
      el('aside', { class: 'side-panel' },
        el('div', { class: 'card' }, el('div', { class: 'card-head' }, icon('columns'), t('columns.splitTitle')),
          el('div', { class: 'card-body' },
            el('div', { class: 'field' }, el('label', {}, t('sep.label')), el('select', { id: 'sep' }, el('option', {}, t('sep.auto')))),
            el('p', { class: 'help' }, t('sep.detected', { sep: t('sep.semicolon'), pct: 97 })),
            el('label', {}, el('input', { type: 'checkbox', checked: true }), t('columns.hasHeader')),
            el('div', { class: 'alert warn' }, icon('alert'), el('div', {}, plural('columns.irregular', 1, { lines: '3' }))),
            el('div', { class: 'alert ok' }, icon('check'), el('div', {}, t('columns.regular'))))),
        el('div', { class: 'card active' }, el('div', { class: 'card-head' }, icon('file', 'lg'), 'clients.csv', el('span', { class: 'badge' }, t('import.active'))),
          el('p', { class: 'muted' }, [formatSize(1536), 'UTF-8', t('eol.LF'), plural('import.lines', 1234)].join(' · ')))),
      el('div', { class: 'main-panel' },
        el('div', { class: 'card' }, el('div', { class: 'card-head' }, icon('table'), t('columns.previewTitle'), el('span', { class: 'muted' }, plural('columns.previewCount', 4))), dataTable()),
        el('div', { class: 'card' }, el('div', { class: 'card-head' }, icon('save'), t('retrieve.title')),
          el('div', { class: 'card-body' },
            el('div', { class: 'row' }, el('label', { class: 'chip on' }, el('input', { type: 'checkbox', checked: true }), 'nom'), el('label', { class: 'chip' }, el('input', { type: 'checkbox' }), 'email'), el('span', { class: 'chip' }, 'CLIENT_1 ≈ CLIENT_l')),
            el('div', { class: 'format-choices', role: 'radiogroup' },
              [['csv', 'file'], ['excel', 'table'], ['markdown', 'words']].map(([f, name], i) =>
                el('label', { class: i === 0 ? 'on' : null }, el('input', { type: 'radio', name: 'fmt', checked: i === 0 }), icon(name),
                  el('span', {}, el('strong', {}, t(`retrieve.format_${f}`)), el('span', { class: 'help' }, t(`retrieve.formatHelp_${f}`)))))),
            el('div', { class: 'alert error', role: 'alert' }, icon('alert'), el('div', { class: 'stack' }, el('strong', {}, plural('export.irregular', 2, { lines: '4, 9' })), el('p', {}, t('export.irregularHelp')),
              el('div', { class: 'row' }, el('button', { class: 'btn danger' }, icon('trash'), plural('export.irregularRemove', 2)), el('button', { class: 'btn' }, t('export.irregularKeep'))))),
            el('div', { class: 'alert info' }, icon('info'), el('div', {}, t('import.privacy'))),
            el('div', { class: 'row' },
              el('button', { class: 'btn primary' }, icon('save'), t('retrieve.save')),
              el('button', { class: 'btn' }, icon('copy'), t('export.copy')),
              el('button', { class: 'btn ghost' }, icon('table'), t('table.view')),
              el('button', { class: 'btn small' }, icon('plus'), t('words.add')),
              el('button', { class: 'btn primary', disabled: true }, t('common.continue')),
              el('button', { class: 'icon-btn', title: t('import.remove') }, icon('trash')),
              el('span', { class: 'pill ok' }, icon('check'), 'ok'), el('span', { class: 'pill warn' }, icon('alert'), 'warn'), el('span', { class: 'pill danger' }, 'danger'),
              el('span', { class: 'spinner' }), el('kbd', {}, 'Ctrl+Z')),
            el('div', { class: 'progress' }, el('div', { class: 'progress-bar', id: 'progress-bar', style: { width: '62%' } })),
            el('pre', {}, 'nom;email\nCLIENT_1;EMAIL_1\nCLIENT_2;EMAIL_2'),
            el('div', { class: 'row icon-row' }, ['upload', 'file', 'clipboard', 'columns', 'shield', 'save', 'copy', 'lock', 'undo', 'table', 'trash', 'plus', 'x', 'arrowRight', 'arrowLeft', 'alert', 'info', 'check', 'folder', 'words', 'profile', 'network', 'ruler'].map((n) => icon(n, 'lg'))))))),
    el('div', { class: 'step-foot' }, el('button', { class: 'btn ghost' }, icon('arrowLeft'), t('common.back')), el('span', { class: 'muted' }, plural('columns.selected', 2)),
      el('button', { class: 'btn primary' }, icon('shield'), t('columns.run'))));
}

window.__lookDemo = (lang = 'fr', { dialog = true } = {}) => {
  setLanguage(lang);
  document.documentElement.lang = lang;
  document.getElementById('app').replaceChildren(topBar(), el('main', { class: 'main', id: 'main' }, sheet()));
  document.querySelectorAll('body > .overlay, body > .toasts').forEach((n) => n.remove());
  if (dialog) document.body.append(modal());
  document.body.append(toasts());
};
window.__lookIcon = (name, size) => {
  const node = icon(name, size);
  document.body.append(node);
  return node;
};
