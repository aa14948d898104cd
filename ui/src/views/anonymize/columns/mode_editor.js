// The mode editor above each column of the preview and in each row of the JSON
// fields: what happens to the values there, its parameters, an example, a
// warning, and a suggestion for columns of addresses.
import { buildElement } from '../../../widgets/dom.js';
import { translate } from '../../../i18n/index.js';
import { icon } from '../../../widgets/icons.js';
import { snapshotLater } from '../../../undo/history.js';
import { isolate } from '../../../text/bidi.js';
import {
  MODE_OPTIONS, modeLabelKey, modeOption, modeForOption, modeExample, modeWarning, modeSuggestion, maskChar,
} from './mode_logic.js';
import { wholeNumber } from './numbers.js';

function field(label, control) {
  return buildElement('div', { class: 'field small mode-field' }, buildElement('label', { htmlFor: control.id }, label), control);
}

// `idBase` gives every control a stable id, so that a render (a preview reply
// arriving while the user types) gives the focus and the caret back. `label`
// names the mode list after its column or field, for a screen reader that
// meets one list per column.
export function modeEditor({ mode, name, label, index, hint, samples = [], onChange, idBase }) {
  const context = { name, index, hint, fixedDefault: translate('modes.fixedDefault') };
  const example = buildElement('div', { class: 'mode-example mono' });
  const warning = buildElement('div', { class: 'mode-warning' });

  const refresh = () => {
    const text = modeExample(mode, { clear: translate('modes.clearExample'), delete: translate('modes.deleteExample'), value: isolate });
    example.replaceChildren(text ?? '');
    example.hidden = text === null;
    const key = modeWarning(mode, samples);
    warning.replaceChildren(...(key ? [icon('alert'), buildElement('span', {}, translate(key))] : []));
    warning.hidden = key === null;
  };
  const typed = () => {
    refresh();
    snapshotLater();
  };

  const current = modeOption(mode);
  const select = buildElement(
    'select',
    {
      id: `${idBase}-mode`,
      class: 'mode-select',
      title: translate('modes.choose'),
      'aria-label': label ?? null,
      onchange: (event) => onChange(modeForOption(event.target.value, mode, context)),
    },
    MODE_OPTIONS.map((option) =>
      buildElement('option', { value: option, selected: option === current }, translate(modeLabelKey(option))),
    ),
  );

  const fields = [];
  if (mode?.type === 'numbering') {
    fields.push(
      field(
        translate('modes.textLabel'),
        buildElement('input', {
          id: `${idBase}-text`,
          type: 'text',
          value: mode.text,
          title: translate('modes.textTitle'),
          placeholder: translate('modes.textPlaceholder'),
          oninput: (event) => {
            mode.text = event.target.value;
            typed();
          },
        }),
      ),
      field(
        translate('modes.startLabel'),
        buildElement('input', {
          id: `${idBase}-start`,
          type: 'number',
          min: 0,
          step: 1,
          value: String(mode.start),
          title: translate('modes.startTitle'),
          oninput: (event) => {
            mode.start = wholeNumber(event.target.value);
            typed();
          },
        }),
      ),
    );
  } else if (mode?.type === 'fixed') {
    fields.push(
      field(
        translate('modes.fixedLabel'),
        buildElement('input', {
          id: `${idBase}-value`,
          type: 'text',
          value: mode.value,
          oninput: (event) => {
            mode.value = event.target.value;
            typed();
          },
        }),
      ),
    );
  } else if (mode?.type === 'mask') {
    // One character, counted by code point: no maxlength, which counts UTF-16
    // units and would refuse an emoji.
    fields.push(
      field(
        translate('modes.maskLabel'),
        buildElement('input', {
          id: `${idBase}-mask`,
          type: 'text',
          class: 'mask-input',
          value: mode.ch,
          oninput: (event) => {
            const input = event.target;
            const chars = Array.from(input.value);
            if (chars.length > 1) input.value = chars[0];
            mode.ch = maskChar(input.value);
            typed();
          },
        }),
      ),
    );
  }

  const suggestion = modeSuggestion(hint, mode);
  const chip = suggestion
    ? buildElement(
        'button',
        {
          type: 'button',
          class: 'chip mode-suggestion',
          title: translate('modes.useSuggestion'),
          onclick: () => onChange(modeForOption(suggestion.option, mode, context)),
        },
        icon('network'),
        translate(suggestion.key),
      )
    : null;

  refresh();
  return buildElement('div', { class: 'mode-editor' }, select, fields, example, warning, chip);
}
