// The undo and redo lists of the settings, as JSON texts, without the page
// around them (history.js wires it to PageState); tested under Node.
export const HISTORY_LIMIT = 100;
export const TYPING_DELAY_MS = 600;

export class SettingsHistory {
  // `schedule(fn, ms)` and `cancel(handle)` are the timer functions (tests give their own).
  constructor(currentJson, { limit = HISTORY_LIMIT, delay = TYPING_DELAY_MS, schedule, cancel } = {}) {
    this.current = currentJson;
    this.past = [];
    this.future = [];
    this.limit = limit;
    this.delay = delay;
    this.schedule = schedule ?? ((fn, ms) => setTimeout(fn, ms));
    this.cancel = cancel ?? ((handle) => clearTimeout(handle));
    this.timer = null;
    this.pendingRead = null;
  }

  // Records `json` as a step; an unchanged text records nothing. True when recorded.
  record(json) {
    if (json === this.current) return false;
    this.past.push(this.current);
    if (this.past.length > this.limit) this.past.shift();
    this.current = json;
    this.future = [];
    return true;
  }

  // (Re)starts the one typing timer: a burst of keystrokes becomes one step,
  // recorded `delay` ms after the last. `read()` gives the JSON text then.
  later(read) {
    if (this.timer !== null) this.cancel(this.timer);
    this.pendingRead = read;
    this.timer = this.schedule(() => {
      this.timer = null;
      const pending = this.pendingRead;
      this.pendingRead = null;
      if (pending) this.record(pending());
    }, this.delay);
  }

  get pending() {
    return this.timer !== null;
  }

  // Records at once the step a running timer would record later, so that an
  // undo right after typing undoes the typing instead of losing it.
  flush() {
    if (this.timer === null) return false;
    this.cancel(this.timer);
    this.timer = null;
    const pending = this.pendingRead;
    this.pendingRead = null;
    return pending ? this.record(pending()) : false;
  }

  // Drops a running timer without recording (an immediate snapshot replaces it).
  drop() {
    if (this.timer !== null) this.cancel(this.timer);
    this.timer = null;
    this.pendingRead = null;
  }

  // The JSON text to restore, or null when there is nothing to undo.
  undo() {
    this.flush();
    if (this.past.length === 0) return null;
    this.future.push(this.current);
    this.current = this.past.pop();
    return this.current;
  }

  redo() {
    this.flush();
    if (this.future.length === 0) return null;
    this.past.push(this.current);
    if (this.past.length > this.limit) this.past.shift();
    this.current = this.future.pop();
    return this.current;
  }
}
