// The side panel of step 2: splitting, options and automatic detections.
import { buildElement } from '../../../widgets/dom.js';
import { state } from '../../../app/state.js';
import { update } from '../../../app/render.js';
import { setView } from '../../../app/navigation.js';
import { translate, plural, formatNumber } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { snapshotNow, snapshotLater } from '../../../undo/history.js';
import { schedulePreview } from './preview_loader.js';
import { SEPARATOR_OPTIONS, separatorOption, separatorForOption, separatorLabelKey, isDelimited } from './separator_options.js';
import { wholeNumber } from './numbers.js';
import { IRREGULAR_LISTED } from './columns_logic.js';

function splitChanged() {
  update(snapshotNow);
  schedulePreview(50);
}

function checkbox(id, label, checked, onchange, extra = {}) {
  return buildElement(
    'label',
    { class: 'check', htmlFor: id, title: extra.title ?? null },
    buildElement('input', { type: 'checkbox', id, checked, onchange: (event) => onchange(event.target.checked) }),
    buildElement('span', {}, label),
  );
}

function sectionHead(iconName, key) {
  return buildElement('div', { class: 'card-head' }, icon(iconName), buildElement('h3', {}, translate(key)));
}

// The separator's label in the line "Detected: …".
export function detectedText(preview) {
  return translate('sep.detected', {
    sep: translate(separatorLabelKey(preview.separator)),
    pct: Math.round((preview.confidence ?? 0) * 100),
  });
}

function splitSection() {
  const split = state.config.split;
  const separator = split.separator;
  const preview = state.preview;
  const option = separatorOption(separator);
  const parts = [];

  parts.push(
    buildElement(
      'div',
      { class: 'field' },
      buildElement('label', { htmlFor: 'sep' }, translate('sep.label')),
      buildElement(
        'select',
        {
          id: 'sep',
          onchange: (event) => {
            split.separator = separatorForOption(event.target.value, split.separator);
            splitChanged();
          },
        },
        SEPARATOR_OPTIONS.map((o) => buildElement('option', { value: o, selected: o === option }, translate(`sep.${o}`))),
      ),
    ),
  );
  if (separator.kind === 'custom') {
    parts.push(
      buildElement('input', {
        id: 'sep-custom',
        type: 'text',
        class: 'mono',
        value: separator.value,
        placeholder: translate('sep.customPlaceholder'),
        oninput: (event) => {
          // The drop-down may have changed the separator meanwhile.
          if (split.separator.kind !== 'custom') return;
          split.separator.value = event.target.value;
          snapshotLater();
          schedulePreview(400);
        },
      }),
    );
  }
  if (separator.kind === 'auto' && preview) {
    parts.push(buildElement('p', { class: 'muted sep-detected' }, detectedText(preview)));
  }
  parts.push(
    checkbox('has-header', translate('columns.hasHeader'), split.hasHeader, (on) => {
      split.hasHeader = on;
      splitChanged();
    }),
  );
  if (split.hasHeader && preview?.headerSuspect) {
    parts.push(buildElement('p', { class: 'alert warn' }, icon('alert'), buildElement('span', {}, translate('columns.headerSuspect'))));
  }
  const quotesApply = isDelimited(separator) && (separator.kind !== 'auto' || !preview || isDelimited(preview.separator));
  if (quotesApply) {
    parts.push(
      checkbox('quotes', translate('columns.quotes'), split.quotes, (on) => {
        split.quotes = on;
        splitChanged();
      }),
    );
  }
  parts.push(
    buildElement(
      'div',
      { class: 'field' },
      buildElement('label', { htmlFor: 'skip-lines' }, translate('columns.skipLines')),
      buildElement('input', {
        id: 'skip-lines',
        type: 'number',
        min: 0,
        step: 1,
        value: String(split.skipLines),
        onchange: (event) => {
          split.skipLines = wholeNumber(event.target.value);
          splitChanged();
        },
      }),
    ),
  );
  if (preview) {
    const summary = [
      buildElement('div', {}, plural('columns.records', preview.totalRecords)),
      buildElement('div', {}, plural('columns.cols', preview.ncols)),
    ];
    if (preview.irregularCount > 0) {
      const lines = (preview.irregularLines ?? []).slice(0, IRREGULAR_LISTED).map((n) => formatNumber(n)).join(', ');
      summary.push(
        buildElement('div', { class: 'alert warn' }, icon('alert'), buildElement('span', {}, plural('columns.irregular', preview.irregularCount, { lines }))),
      );
    } else {
      summary.push(buildElement('div', { class: 'ok-line' }, icon('check'), buildElement('span', {}, translate('columns.regular'))));
    }
    parts.push(buildElement('div', { class: 'split-summary stack' }, summary));
  }
  return buildElement('section', { class: 'card' }, sectionHead('columns', 'columns.splitTitle'), buildElement('div', { class: 'card-body stack' }, parts));
}

function optionsSection(isJson) {
  const config = state.config;
  const wordCount = config.words.filter((w) => String(w.word ?? '').trim() !== '').length;
  return buildElement(
    'section',
    { class: 'card' },
    sectionHead('shield', 'columns.optionsTitle'),
    buildElement(
      'div',
      { class: 'card-body stack' },
      buildElement(
        'div',
        {},
        checkbox('opt-normalize', translate('columns.normalize'), config.normalize, (on) => {
          config.normalize = on;
          snapshotNow();
        }, { title: translate('columns.normalizeHelp') }),
        buildElement('p', { class: 'help' }, translate('columns.normalizeHelp')),
      ),
      buildElement(
        'div',
        {},
        checkbox('opt-global', translate('columns.global'), config.globalValues, (on) => {
          config.globalValues = on;
          snapshotNow();
        }),
        buildElement('p', { class: 'help' }, translate(isJson ? 'columns.globalHelpJson' : 'columns.globalHelp')),
      ),
      buildElement(
        'div',
        { class: 'row words-line' },
        buildElement('span', {}, plural('columns.words', wordCount)),
        buildElement(
          'button',
          { type: 'button', class: 'btn small', onclick: () => setView('words') },
          icon('words'),
          translate('columns.editWords'),
        ),
      ),
    ),
  );
}

function patternBlock(pattern) {
  const id = `pattern-${pattern.kind}`;
  const block = [
    checkbox(id, translate(`patterns.${pattern.kind}`), pattern.enabled, (on) => {
      update(() => {
        pattern.enabled = on;
        snapshotNow();
      });
    }),
    buildElement('p', { class: 'help' }, translate(`patterns.${pattern.kind}Help`)),
  ];
  if (pattern.enabled && pattern.kind !== 'mac' && pattern.kind !== 'ip') {
    block.push(
      buildElement(
        'div',
        { class: 'row pattern-fields' },
        buildElement('input', {
          id: `${id}-text`,
          type: 'text',
          value: pattern.text,
          title: translate('modes.textTitle'),
          oninput: (event) => {
            pattern.text = event.target.value;
            snapshotLater();
          },
        }),
        buildElement('input', {
          id: `${id}-start`,
          type: 'number',
          min: 0,
          step: 1,
          class: 'pattern-start',
          value: String(pattern.start),
          title: translate('modes.startTitle'),
          oninput: (event) => {
            pattern.start = wholeNumber(event.target.value);
            snapshotLater();
          },
        }),
      ),
    );
  }
  return buildElement('div', { class: 'pattern' }, block);
}

function patternsSection() {
  return buildElement(
    'section',
    { class: 'card' },
    sectionHead('network', 'patterns.title'),
    buildElement(
      'div',
      { class: 'card-body stack' },
      buildElement('p', { class: 'help' }, translate('patterns.help')),
      state.config.patterns.map(patternBlock),
    ),
  );
}

export function columnsSidePanel(isJson) {
  return buildElement(
    'aside',
    { class: 'side-panel stack' },
    isJson ? null : splitSection(),
    optionsSection(isJson),
    patternsSection(),
  );
}
