#include "app/call_line.h"

#include <nlohmann/json.hpp>

namespace velisk {
namespace {

using nlohmann::json;

// Notes the top level's `id` and `cmd` as the reader meets them, building
// nothing: what a line that cannot be read whole is answered with.
class TopLevelWatch {
 public:
  std::optional<std::uint64_t> id;
  std::optional<std::string> cmd;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t n) {
    if (depth_ == 1 && key_ == "id") id = n;
    return true;
  }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t& s) {
    if (depth_ == 1 && key_ == "cmd") cmd = s;
    return true;
  }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) {
    ++depth_;
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(json::string_t& k) {
    if (depth_ == 1) key_ = k;
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  std::size_t depth_ = 0;
  std::string key_;
};

}  // namespace

Result<platform::Call, CallLineFault> read_call_line(std::string_view line) {
  // Read without a callback, whose time would grow with the square of the
  // objects (see read_json_text). The id and the name are looked for only when
  // the line cannot be read, by a second pass that builds nothing.
  auto msg = platform::read_json_text(line);
  platform::Call call;
  if (msg) {
    if (!msg->is_object()) return Err{CallLineFault{std::nullopt, "invalid call: not a JSON object"}};
    const auto id = msg->find("id");
    if (id == msg->end() || !id->is_number_unsigned()) return Err{CallLineFault{std::nullopt, "invalid call: no id"}};
    call.id = id->get<std::uint64_t>();
    const auto cmd = msg->find("cmd");
    if (cmd == msg->end() || !cmd->is_string()) return Err{CallLineFault{call.id, "invalid call: no command name"}};
    call.cmd = std::move(cmd->get_ref<std::string&>());
    if (auto args = msg->find("args"); args != msg->end() && !args->is_null()) {
      // As in the window: arguments must be one object.
      if (args->is_object())
        call.args = std::move(*args);
      else
        call.args_error = platform::bad_args_text(call.cmd, "expected an object");
    }
    return call;
  }
  TopLevelWatch seen;
  // A text with a NUL is refused before it is read at all.
  if (line.find('\0') == std::string_view::npos) json::sax_parse(line, &seen);
  if (!seen.id) return Err{CallLineFault{std::nullopt, "invalid call: not a JSON object"}};
  call.id = *seen.id;
  if (!seen.cmd) return Err{CallLineFault{call.id, "invalid call: no command name"}};
  call.cmd = std::move(*seen.cmd);
  call.args_error = platform::bad_args_text(call.cmd, msg.error());
  return call;
}

}  // namespace velisk
