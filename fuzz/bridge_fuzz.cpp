// The bridge's texts: a posted call's arguments are read or refused with a
// reason, and whatever goes back to the page as a string literal cannot leave
// it and reads back as the text sent. The readers of a call by spans read
// what the general reader reads, and refuse what it refuses.
#include <string>

#include <nlohmann/json.hpp>

#include "app/call_line.h"
#include "core/json/json_writer.h"
#include "core/json/string_runs.h"
#include "core/text/utf8.h"
#include "fuzz_check.h"
#include "shell/gtk/bridge_protocol.h"

using namespace velisk;

// The embedded page script is not part of what is read here.
std::string_view velisk::gtk::bridge_bootstrap_script() { return velisk::gtk::kLoadStamp; }

namespace {

void check_literal(std::string_view text) {
  const std::string literal = gtk::js_string_literal(text);
  FUZZ_CHECK(literal.size() >= 2 && literal.front() == '"' && literal.back() == '"');
  FUZZ_CHECK(text::is_valid_utf8(literal));
  for (const char c : literal) {
    const auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b >= 0x20 && b != 0x7F && c != '<' && c != '>' && c != '&');
  }
  FUZZ_CHECK(literal.find("\xE2\x80\xA8") == std::string::npos && literal.find("\xE2\x80\xA9") == std::string::npos);
  // The literal is JSON too: the page's parser gives back the text, damage repaired.
  const auto read = nlohmann::json::parse(literal, nullptr, false);
  FUZZ_CHECK(read.is_string());
  if (text::is_valid_utf8(text)) FUZZ_CHECK(read.get<std::string>() == text);

  const auto json = nlohmann::json::parse(gtk::json_string(text), nullptr, false);
  FUZZ_CHECK(json.is_string());
  if (text::is_valid_utf8(text)) FUZZ_CHECK(json.get<std::string>() == text);
}

// The text as a JSON string's inside: the span reader and the general one
// agree on its value or on its refusal; the JSON writer writes that value
// back as a string the general reader reads the same.
void check_span_reader(std::string_view text) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  std::string ours;
  const auto end = json::read_json_string(quoted, 0, ours);
  // The general reader takes a NUL byte for the end of its input: it is no
  // reference for a text that holds one.
  if (quoted.find('\0') != std::string::npos) {
    FUZZ_CHECK(!end || quoted.find('\0') >= *end);
    return;
  }
  const auto theirs = nlohmann::json::parse(quoted, nullptr, false);
  const bool general = !theirs.is_discarded() && theirs.is_string();
  FUZZ_CHECK((end && *end == quoted.size()) == general);
  if (!general) return;
  FUZZ_CHECK(ours == theirs.get<std::string>());
  std::string written;
  json::write_string(written, ours);
  const auto back = nlohmann::json::parse(written, nullptr, false);
  FUZZ_CHECK(back.is_string() && back.get<std::string>() == ours);
}

// A call the plain reader takes is the call the general reader reads.
void check_plain_call(std::string_view text) {
  const auto call = read_plain_call_line(text);
  if (call) {
    const auto general = nlohmann::json::parse(text, nullptr, false);
    FUZZ_CHECK(general.is_object() && general["id"].is_number_unsigned() && general["cmd"].is_string());
    FUZZ_CHECK(call->id == general["id"].get<std::uint64_t>() && call->cmd == general["cmd"].get<std::string>());
    FUZZ_CHECK(call->args == general.value("args", nlohmann::json::object()));
  }
  // Reading from a line it may take gives the same call.
  const auto owned = read_plain_owned_call_line(std::string(text));
  FUZZ_CHECK(owned.has_value() == call.has_value());
  if (owned) FUZZ_CHECK(owned->id == call->id && owned->cmd == call->cmd && owned->args == call->args);
  if (const auto args = read_plain_call_args(text)) FUZZ_CHECK(*args == nlohmann::json::parse(text, nullptr, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  // The command name is the part before the first NUL, the arguments the rest.
  const std::size_t cut = text.find('\0');
  const std::string_view cmd = text.substr(0, cut);
  const std::string_view args = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  const auto call = gtk::make_call(7, cmd, args);
  if (call) {
    FUZZ_CHECK(call->id == 7 && call->cmd == cmd);
    FUZZ_CHECK(call->args.is_object());
  } else {
    FUZZ_CHECK(call.error().starts_with(gtk::bad_args_text(cmd, "")));
  }
  check_literal(text);
  check_span_reader(text);
  check_plain_call(text);
  (void)gtk::settle_script(1, true, text);
  return 0;
}
