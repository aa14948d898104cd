// One result of a run: statistics, the decisions it waits for, the way out and
// a preview. Every text from the core (names, preview) goes in as text.
import { buildElement as el } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { frame, kept } from '../../../app/keep.js';
import { icon } from '../../../widgets/icons.js';
import { isolated, isolatedText } from '../../../text/bidi.js';
import { translate, plural, formatNumber, formatSize } from '../../../i18n/index.js';
import { renderRetrieveSection } from './retrieve_section.js';
import { decideIrregular, decideUnrecognized, isDeciding } from './run.js';
import { pendingDecision, irregularLineList, unrecognizedLineList, overflowLineList, untouched } from './results_logic.js';

function statItems(result, doc) {
  const s = result.stats;
  const item = (text) => el('li', { class: 'stat' }, text);
  // columnsDeleted counts removed cells (JSON members), one per record.
  const deleted = doc?.kind === 'json' ? 'results.stats.deletedFields' : 'results.stats.deletedCells';
  const optional = [
    ['export.stats.cleared', s.cellsCleared],
    [deleted, s.columnsDeleted],
    ['export.stats.global', s.globalReplaced],
    ['export.stats.words', s.wordsReplaced],
    ['export.stats.patterns', s.patternsReplaced],
  ];
  return el(
    'ul',
    { class: 'row stats' },
    item(plural('export.stats.cells', s.cellsReplaced ?? 0)),
    optional.filter(([, n]) => n > 0).map(([key, n]) => item(plural(key, n))),
    item(plural('export.stats.newEntries', s.newEntries ?? 0)),
    item(translate('export.stats.size', { size: formatSize(result.size ?? 0) })),
  );
}

function decided(ok, text) {
  return el(
    'p',
    { class: ok ? 'decided ok' : 'decided warn' },
    icon(ok ? 'check' : 'alert'),
    el('span', {}, text),
  );
}

// The red box of a pending decision, its buttons off during a run.
function pendingBox(title, help, buttons) {
  return el(
    'div',
    { class: 'alert error decision', role: 'alert' },
    icon('alert'),
    el('div', { class: 'stack' }, el('b', {}, title), el('p', {}, help), el('div', { class: 'row' }, buttons)),
  );
}

function decisionButton(kind, iconName, label, onclick, off) {
  return el(
    'button',
    { type: 'button', class: kind ? `btn ${kind}` : 'btn', onclick, disabled: off },
    iconName ? icon(iconName) : null,
    el('span', {}, label),
  );
}

function irregularPart(result) {
  const s = result.stats;
  const n = s.irregularCount ?? 0;
  if (n <= 0) return null;
  const lines = irregularLineList(s, formatNumber);
  if (result.irregularChoice === 'removed') return decided(true, plural('export.irregularRemoved', n, { lines }));
  if (result.irregularChoice === 'kept') return decided(false, plural('export.irregularKept', n, { lines }));
  const off = state.running || isDeciding(result.resultId);
  return pendingBox(plural('export.irregular', n, { lines }), translate('export.irregularHelp'), [
    decisionButton('danger', 'trash', plural('export.irregularRemove', n), () => decideIrregular(result, true), off),
    decisionButton('', null, translate('export.irregularKeep'), () => decideIrregular(result, false), off),
  ]);
}

function unrecognizedPart(result) {
  const s = result.stats;
  const n = s.cellsUnrecognized ?? 0;
  if (n <= 0) return null;
  const lines = unrecognizedLineList(s, formatNumber);
  if (result.unrecognizedChoice === 'replaced') return decided(true, plural('export.unrecognizedReplaced', n, { lines }));
  if (result.unrecognizedChoice === 'kept') return decided(false, plural('export.unrecognizedKept', n, { lines }));
  const off = state.running || isDeciding(result.resultId);
  return pendingBox(plural('export.unrecognizedAlert', n, { lines }), translate('export.unrecognizedHelp'), [
    decisionButton('danger', 'shield', translate('export.unrecognizedReplace'), () => decideUnrecognized(result, true), off),
    decisionButton('', null, translate('export.unrecognizedKeep'), () => decideUnrecognized(result, false), off),
  ]);
}

function overflowPart(result) {
  const n = result.stats.overflowCount ?? 0;
  if (n <= 0) return null;
  const lines = overflowLineList(result.stats, formatNumber);
  return el('p', { class: 'alert warn' }, icon('alert'), el('span', {}, plural('export.overflow', n, { lines })));
}

// Each result's preview element, kept across renders while its text stays the
// same: laying out 200 KB of text again at every render would hold the page
// still for a moment each time (the column choice arriving, a toast).
// Not page state but DOM nodes. Result id → { text, element }.
const previews = new Map();

// Lines of a preview part, and the height of one line (the .pre's 12 px at 1.5).
const PART_LINES = 100;
const LINE_PX = 18;

// A long preview in parts of PART_LINES lines, each laid out only once it is
// scrolled near (content-visibility): the card shows without the whole text
// being laid out first. Each part keeps its line feeds, so the text, and a
// selection copied from it, stay exactly the preview.
function previewParts(text) {
  const parts = [];
  let from = 0;
  while (from < text.length) {
    let to = from;
    let lines = 0;
    for (; lines < PART_LINES && to < text.length; lines += 1) {
      const feed = text.indexOf('\n', to);
      to = feed === -1 ? text.length : feed + 1;
    }
    if (from === 0 && to === text.length) return isolatedText(text);
    const style = { containIntrinsicBlockSize: `auto ${lines * LINE_PX}px` };
    parts.push(el('span', { class: 'preview-part', style }, isolatedText(text.slice(from, to))));
    from = to;
  }
  return parts;
}

function previewBox(result) {
  const text = result.preview ?? '';
  const known = previews.get(result.resultId);
  if (known && known.text === text) return kept(known.element);
  const element = el('pre', { class: 'pre result-preview' }, previewParts(text));
  previews.set(result.resultId, { text, element });
  return element;
}

// Forgets the previews of results that are gone.
export function forgetPreviews(resultIds) {
  const live = new Set(resultIds);
  for (const id of previews.keys()) if (!live.has(id)) previews.delete(id);
}

export function renderResultCard(result) {
  const doc = state.docs.find((d) => d.id === result.docId);
  const pending = pendingDecision(result);
  const message = pending ? translate(`errors.${pending}`) : null;
  // The frames let the preview stay in the page across renders.
  return frame(el(
    'article',
    { class: 'card result-card', 'data-result': String(result.resultId) },
    el('div', { class: 'card-head' }, icon('file'), el('h2', { class: 'result-name' }, doc ? isolated(doc.name) : '—')),
    frame(el(
      'div',
      { class: 'card-body stack' },
      statItems(result, doc),
      // So that a file no rule touched is not taken for a pseudonymised one.
      untouched(result.stats)
        ? el('p', { class: 'alert warn unchanged-note' }, icon('alert'), el('span', {}, translate('results.unchanged')))
        : null,
      irregularPart(result),
      unrecognizedPart(result),
      overflowPart(result),
      renderRetrieveSection(result, pending, message),
      previewBox(result),
      pending ? el('p', { class: 'help muted' }, translate('export.masked')) : null,
      result.truncated ? el('p', { class: 'help muted' }, translate('export.truncated')) : null,
    )),
  ));
}
