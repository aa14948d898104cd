#include "shell/gtk/bridge_protocol.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/text/utf8_step.h"

namespace velisk::gtk {
namespace {

void append_u_escape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xFu]);
}

// The bytes a literal carries as they are: printable ASCII but the quote, the
// backslash and the three characters that could close or open markup.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (unsigned c = 0x20; c < 0x7F; ++c) plain[c] = true;
  for (const unsigned char c : {'"', '\\', '<', '>', '&'}) plain[c] = false;
  return plain;
}();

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

Result<platform::Call, std::string> make_call(std::uint64_t id, std::string_view cmd, std::string_view args_json) {
  platform::Call call;
  call.id = id;
  call.cmd = std::string(cmd);
  if (args_json.empty()) return call;
  // Read without a callback, in time proportional to the text (see read_json_text).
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
    // Runs of plain bytes are copied whole: a reply of megabytes is written on
    // the main thread.
    std::size_t plain_end = i;
    while (plain_end < text.size() && kPlain[static_cast<unsigned char>(text[plain_end])]) ++plain_end;
    if (plain_end != i) {
      out.append(text.substr(i, plain_end - i));
      i = plain_end;
      continue;
    }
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
  return "window.__velisk.settle(" + std::to_string(call_id) + (ok ? ",true," : ",false,") + js_string_literal(json) +
         ");";
}

std::string channel_script(std::uint64_t channel, std::string_view json) {
  return "window.__velisk.message(" + std::to_string(channel) + "," + js_string_literal(json) + ");";
}

std::string event_script(std::string_view event, std::string_view payload_json) {
  return "window.__velisk.event(" + js_string_literal(event) + "," + js_string_literal(payload_json) + ");";
}

}  // namespace velisk::gtk
