// The page's one way to the program: window.__velisk, defined once, frozen, and
// before any other script of the page runs.
//
// The same file serves both hosts of the page:
// - the program's window injects it at document start, stamped for the load
//   (see below); calls are posted to the WebKit message handler "velisk" as
//   {load, id, cmd, args} with the arguments as JSON text, so that the window
//   always learns the id and can answer even arguments it cannot read; the
//   answers come back through settle(), message() and event();
// - the page's script bundles it too, for page tests: there calls go to a
//   `window.nativeCall(json)` binding that resolves to the harness's reply line
//   {"ok", "result" | "error"}, and the test host delivers channel messages and
//   events through message(n, json) and event(name, json).
// In the window the injected copy is already there and the bundled one stands
// aside. It is a classic script, without import or export, so that the window
// can inject it as it is.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__velisk')) return;

  // The window stamps each load with the token its calls must carry (it hears
  // no message without it, so no other document or frame is heard) and with the
  // number its calls and channels count from, so that an answer meant for an
  // earlier load never settles a call of this one. Page tests leave it as is.
  const [loadToken, firstNumber] = /* load stamp */ ['', 0];

  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.velisk;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const decode = (json) => (typeof json === 'string' ? parse(json) : json);
  // What decodeReply() gives for a reply that is not JSON.
  const unreadable = {};
  const decodeReply = (json) => {
    try {
      return decode(json);
    } catch (error) {
      return unreadable;
    }
  };
  const pending = new Map();
  const channels = new Map();
  const listeners = new Map();
  let lastCall = firstNumber;
  let lastChannel = firstNumber;

  // A callback that throws is reported, and the others still run.
  const report = (error) => {
    setTimeout(() => {
      throw error;
    }, 0);
  };
  const settleWith = (id, ok, value) => {
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    if (ok) entry.resolve(value);
    else entry.reject(value);
  };

  // Sends call `id` with the arguments' JSON text.
  let send;
  if (handler) {
    const post = handler.postMessage.bind(handler);
    send = (id, cmd, text) => post({ load: loadToken, id, cmd, args: text });
  } else {
    send = (id, cmd, text) => {
      const nativeCall = window.nativeCall;
      if (typeof nativeCall !== 'function') {
        settleWith(id, false, 'no bridge to the program');
        return;
      }
      const line = '{"id":' + id + ',"cmd":' + (stringify(cmd) ?? 'null') + ',"args":' + text + '}';
      Promise.resolve(nativeCall(line)).then(
        (reply) => {
          const answer = decodeReply(reply);
          if (answer === unreadable || !answer) settleWith(id, false, 'invalid reply');
          else if (answer.ok) settleWith(id, true, answer.result === undefined ? null : answer.result);
          else settleWith(id, false, answer.error);
        },
        (error) => settleWith(id, false, error),
      );
    };
  }

  const api = {
    // Calls the command `cmd`; resolves with its result, rejects with the raw
    // rejection value (an error record or a plain text).
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const id = ++lastCall;
        let text;
        try {
          text = stringify(args === undefined || args === null ? {} : args);
        } catch (error) {
          reject('invalid args for command `' + String(cmd) + '`: ' + String(error && error.message));
          return;
        }
        pending.set(id, { resolve, reject });
        try {
          send(id, cmd, text === undefined ? 'null' : text);
        } catch (error) {
          pending.delete(id);
          reject('invalid command call: ' + String(error && error.message));
        }
      });
    },
    // A channel to pass as an argument's value ({"__channel": n}).
    channel(callback) {
      const n = ++lastChannel;
      channels.set(n, callback);
      return { __channel: n };
    },
    // Calls `callback(payload)` for every event `event`; returns the function
    // that stops listening.
    listen(event, callback) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(callback);
      return () => {
        set.delete(callback);
      };
    },
    settle(id, ok, text) {
      if (!pending.has(id)) return;
      const value = decodeReply(text);
      if (value === unreadable) settleWith(id, false, 'invalid reply');
      else settleWith(id, ok, value);
    },
    message(n, text) {
      const callback = channels.get(n);
      if (!callback) return;
      try {
        callback(decode(text));
      } catch (error) {
        report(error);
      }
    },
    event(name, text) {
      const set = listeners.get(name);
      if (!set || set.size === 0) return;
      let payload;
      try {
        payload = decode(text);
      } catch (error) {
        report(error);
        return;
      }
      for (const callback of [...set]) {
        try {
          callback(payload);
        } catch (error) {
          report(error);
        }
      }
    },
  };
  Object.defineProperty(window, '__velisk', {
    value: Object.freeze(api),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
