// The bridge's texts: a posted call's arguments are read or refused with a
// reason, and whatever goes back to the page as a string literal cannot leave
// it and reads back as the text sent.
#include <string>

#include <nlohmann/json.hpp>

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
  (void)gtk::settle_script(1, true, text);
  return 0;
}
