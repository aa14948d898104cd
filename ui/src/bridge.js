// The page's only way to the program: named commands with one JSON argument
// object, channels for messages that come back during a command, and events.
//
// All of it is window.__velisk, from the one bridge script (ui/bridge/bootstrap.js):
// the program's window injects it before the page runs, and it is bundled here
// for the page's tests, where it talks to a `window.nativeCall(json)` binding.
//
// A rejection carries the raw value: an error record {code, detail}, or the
// plain text of the framework (malformed arguments, unknown command).
import '../bridge/bootstrap.js';

const bridge = () => window.__velisk;

// Calls the command `cmd`; resolves with its result, rejects with the raw
// rejection value.
export function invoke(cmd, args = {}) {
  return bridge().invoke(cmd, args);
}

// A channel to pass as an argument's value ({"__channel": n}); each message on
// it is handed to `callback`, in order.
export function channel(callback) {
  return bridge().channel(callback);
}

// Calls `callback(payload)` for every event `event` ("menu", "drag-drop", …);
// returns the function that stops listening.
export function listen(event, callback) {
  return bridge().listen(event, callback);
}

// True when the rejection value is an error record rather than a plain text.
export function isErrorRecord(value) {
  return value !== null && typeof value === 'object' && 'code' in value;
}
