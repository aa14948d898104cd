/*
 * Writes the JavaScript that links the page with the native side, and reads the calls coming from
 * it. The bootstrap script numbers each call and keeps its promise under that id; make_call turns
 * the posted parts into a Call, and settle_script with the same id resolves or rejects the
 * promise. channel_script and event_script reach the page's callbacks by number and by name.
 * Payloads cross as JSON text inside a string literal, which the bootstrap parses again.
 */
#include "platform/gtk/bridge_protocol.h"

#include <nlohmann/json.hpp>

#include "core/text/utf8_step.h"

namespace velisk::gtk {
namespace {

// Runs at document start in the page's own world, before the page's scripts:
// they find a frozen window.__velisk and cannot replace it. Calls are posted as
// {id, cmd, args} with the arguments as JSON text, so that the native side
// always learns the id and can answer even arguments it cannot read.
constexpr std::string_view kBootstrap = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.velisk;
  if (!handler || Object.prototype.hasOwnProperty.call(window, '__velisk')) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const pending = new Map();
  const channels = new Map();
  const listeners = new Map();
  let lastCall = 0;
  let lastChannel = 0;
  const report = (error) => { setTimeout(() => { throw error; }, 0); };
  const api = {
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
          post({ id, cmd, args: text });
        } catch (error) {
          pending.delete(id);
          reject('invalid command call: ' + String(error && error.message));
        }
      });
    },
    channel(callback) {
      const n = ++lastChannel;
      channels.set(n, callback);
      return { __channel: n };
    },
    listen(event, callback) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, set = new Set());
      set.add(callback);
      return () => { set.delete(callback); };
    },
    settle(id, ok, text) {
      const entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      let value;
      try { value = parse(text); } catch (error) { entry.reject('invalid reply'); return; }
      if (ok) entry.resolve(value); else entry.reject(value);
    },
    message(n, text) {
      const callback = channels.get(n);
      if (!callback) return;
      try { callback(parse(text)); } catch (error) { report(error); }
    },
    event(name, text) {
      const set = listeners.get(name);
      if (!set || set.size === 0) return;
      let payload;
      try { payload = parse(text); } catch (error) { report(error); return; }
      for (const callback of [...set]) {
        try { callback(payload); } catch (error) { report(error); }
      }
    },
  };
  Object.defineProperty(window, '__velisk', {
    value: Object.freeze(api), enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

void append_u_escape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xFu]);
}

}  // namespace

std::string_view bridge_bootstrap_script() { return kBootstrap; }

// Empty text and `null` both leave `args` as the empty object a Call starts with, so a command
// without arguments is no special case. Another kind of value, such as `[1]`, gives an error text
// naming the command.
Result<platform::Call, std::string> make_call(std::uint64_t id, std::string_view cmd,
                                              std::string_view args_json) {
  platform::Call call;
  call.id = id;
  call.cmd = std::string(cmd);
  if (args_json.empty()) return call;
  try {
    auto args = nlohmann::json::parse(args_json);
    if (args.is_null()) return call;
    if (!args.is_object())
      return Err{bad_args_text(call.cmd, "expected an object")};
    call.args = std::move(args);
  } catch (const nlohmann::json::parse_error& e) {
    return Err{bad_args_text(call.cmd, "malformed JSON at byte " + std::to_string(e.byte))};
  }
  return call;
}

// Gives a quoted literal that JavaScript reads back as the same text, damaged bytes aside:
// `{"a":1}` becomes `"{\"a\":1}"`.
std::string js_string_literal(std::string_view text) {
  std::string out;
  // Room for the two quotes and some escapes: 80 bytes of text reserve 92. More escapes only make
  // the string grow.
  out.reserve(text.size() + text.size() / 8 + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Step step = text::utf8_step(text, i);
    // A damaged sequence gives up one byte at a time.
    if (!step.valid) {
      append_u_escape(out, 0xFFFD);
      ++i;
      continue;
    }
    const std::size_t n = step.length;
    const char32_t cp = step.c;
    if (n == 1) {
      const char c = text[i];
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&': append_u_escape(out, static_cast<unsigned>(c)); break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            append_u_escape(out, static_cast<unsigned char>(c));
          else
            out.push_back(c);
      }
    } else if (cp == 0x2028 || cp == 0x2029) {
      // These two are line terminators, which ended a string literal in JavaScript engines older
      // than ES2019.
      append_u_escape(out, static_cast<unsigned>(cp));
    } else {
      out.append(text.substr(i, n));
    }
    // Steps over the whole sequence; the damaged case has already advanced by its one byte.
    i += n;
  }
  out.push_back('"');
  return out;
}

// With the `replace` handler, invalid UTF-8 becomes U+FFFD; the default handler would throw from
// dump.
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Call 7 answered with `null` gives `window.__velisk.settle(7,true,"null");`. The page forgets an
// id once it is settled, so a second reply to it does nothing. `json` must be valid JSON even for
// a failure, or the promise is rejected with "invalid reply" instead.
std::string settle_script(std::uint64_t call_id, bool ok, std::string_view json) {
  return "window.__velisk.settle(" + std::to_string(call_id) + (ok ? ",true," : ",false,") +
         js_string_literal(json) + ");";
}

// A number without a callback is ignored in the page. Text that doesn't parse is reported there as
// an uncaught error and the callback isn't run.
std::string channel_script(std::uint64_t channel, std::string_view json) {
  return "window.__velisk.message(" + std::to_string(channel) + "," + js_string_literal(json) + ");";
}

// The name is escaped like the payload, so a quote in it can't end the literal. The payload is
// parsed once, and all listeners of the event receive the same object.
std::string event_script(std::string_view event, std::string_view payload_json) {
  return "window.__velisk.event(" + js_string_literal(event) + "," + js_string_literal(payload_json) +
         ");";
}

}  // namespace velisk::gtk
