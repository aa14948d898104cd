// The page's only way to the program: named commands with one JSON argument
// object, channels for messages that come back during a command, and events.
//
// Two transports:
// - in the program's window, the script the shell injects before the page runs
//   (window.__velisk), which posts to the WebKit message handler "velisk";
// - in page tests, a `window.nativeCall(json)` binding that resolves to the
//   harness's reply line {"ok", "result" | "error"}; channel messages and events
//   are then delivered through window.__velisk.message(n, json) and
//   window.__velisk.event(name, json), the same entry points the shell uses.
//
// A rejection carries the raw value: an error record {code, detail}, or the
// plain text of the framework (malformed arguments, unknown command).

function shellBridge() {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.velisk && window.__velisk) return window.__velisk;
  return null;
}

function bindingBridge(nativeCall) {
  const channels = new Map();
  const listeners = new Map();
  let lastCall = 0;
  let lastChannel = 0;
  const decode = (json) => (typeof json === 'string' ? JSON.parse(json) : json);

  const bridge = {
    async invoke(cmd, args) {
      const id = ++lastCall;
      const line = decode(await nativeCall(JSON.stringify({ id, cmd, args: args ?? {} })));
      if (line && line.ok) return line.result === undefined ? null : line.result;
      throw line ? line.error : 'invalid reply';
    },
    channel(callback) {
      const n = ++lastChannel;
      channels.set(n, callback);
      return { __channel: n };
    },
    listen(event, callback) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(callback);
      return () => set.delete(callback);
    },
  };
  if (!window.__velisk) {
    window.__velisk = Object.freeze({
      message(n, json) {
        const callback = channels.get(n);
        if (callback) callback(decode(json));
      },
      event(name, json) {
        const set = listeners.get(name);
        if (!set) return;
        const payload = decode(json);
        for (const callback of [...set]) callback(payload);
      },
    });
  }
  return bridge;
}

function missingBridge() {
  const refuse = () => Promise.reject('no bridge to the program');
  return { invoke: refuse, channel: () => ({ __channel: 0 }), listen: () => () => {} };
}

let bridge = null;
function current() {
  if (!bridge) {
    bridge =
      shellBridge() ??
      (typeof window.nativeCall === 'function' ? bindingBridge(window.nativeCall) : missingBridge());
  }
  return bridge;
}

// Calls the command `cmd`; resolves with its result, rejects with the raw
// rejection value.
export function invoke(cmd, args = {}) {
  return current().invoke(cmd, args);
}

// A channel to pass as an argument's value ({"__channel": n}); each message on
// it is handed to `callback`, in order.
export function channel(callback) {
  return current().channel(callback);
}

// Calls `callback(payload)` for every event `event` ("menu", "drag-drop", …);
// returns the function that stops listening.
export function listen(event, callback) {
  return current().listen(event, callback);
}

// True when the rejection value is an error record rather than a plain text.
export function isErrorRecord(value) {
  return value !== null && typeof value === 'object' && 'code' in value;
}
