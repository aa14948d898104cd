#include "platform/gtk/bridge_protocol.h"

#include <nlohmann/json.hpp>

namespace velisk::gtk {
namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is not a valid one
// (overlong forms, surrogates and values past U+10FFFF are invalid).
std::size_t utf8_length(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2, min = 0x80, cp = b & 0x1Fu;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, min = 0x800, cp = b & 0x0Fu;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void append_u_escape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xFu]);
}

}  // namespace

std::string stamped_bootstrap_script(std::string_view token, std::uint64_t first_number) {
  std::string script(bridge_bootstrap_script());
  const auto at = script.find(kLoadStamp);
  if (at == std::string::npos) return script;
  std::string stamp = "['";
  for (const char c : token)  // the token is ours, but nothing may leave the literal
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) stamp.push_back(c);
  stamp += "', " + std::to_string(first_number) + "]";
  script.replace(at, kLoadStamp.size(), stamp);
  return script;
}

Result<platform::Call, std::string> make_call(std::uint64_t id, std::string_view cmd,
                                              std::string_view args_json) {
  platform::Call call;
  call.id = id;
  call.cmd = std::string(cmd);
  if (args_json.empty()) return call;
  auto args = platform::read_json_text(args_json);
  if (!args) return Err{bad_args_text(call.cmd, args.error())};
  if (args->is_null()) return call;
  if (!args->is_object()) return Err{bad_args_text(call.cmd, "expected an object")};
  call.args = std::move(*args);
  return call;
}

std::string js_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t n = utf8_length(text, i, cp);
    if (n == 0) {
      append_u_escape(out, 0xFFFD);
      ++i;
      continue;
    }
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
      append_u_escape(out, static_cast<unsigned>(cp));
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string settle_script(std::uint64_t call_id, bool ok, std::string_view json) {
  return "window.__velisk.settle(" + std::to_string(call_id) + (ok ? ",true," : ",false,") +
         js_string_literal(json) + ");";
}

std::string channel_script(std::uint64_t channel, std::string_view json) {
  return "window.__velisk.message(" + std::to_string(channel) + "," + js_string_literal(json) + ");";
}

std::string event_script(std::string_view event, std::string_view payload_json) {
  return "window.__velisk.event(" + js_string_literal(event) + "," + js_string_literal(payload_json) +
         ");";
}

}  // namespace velisk::gtk
