#include "app/call_line.h"

#include <nlohmann/json.hpp>

#include "core/json/string_runs.h"

namespace velisk {
namespace {

using nlohmann::json;

// From this size on, an argument read from a line the reader may take is
// written over the line itself, which becomes the argument: a restoring's
// text of 100 MB then costs no fresh memory (every page of it a fault) and no
// copy.
constexpr std::size_t kTakenArgBytes = std::size_t{64} << 10;

// The reader of read_plain_call_line: it gives up at the first thing it does
// not take, and leaves the line to the general reader.
class PlainCallReader {
 public:
  explicit PlainCallReader(std::string_view line) : text_(line) {}
  // The longest string argument, if long enough, takes the line's buffer once
  // the whole call is read; the line is left as it was otherwise.
  explicit PlainCallReader(std::string& line) : text_(line), owned_(&line) {}

  std::optional<nlohmann::json> args() {
    json out;
    if (!string_members(out)) return std::nullopt;
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return out;
  }

  std::optional<platform::Call> call() {
    platform::Call call;
    bool has_id = false, has_cmd = false, has_args = false;
    if (!expect('{')) return std::nullopt;
    if (!peek('}')) {
      std::string key;
      for (;;) {
        key.clear();
        if (!string(key) || !expect(':')) return std::nullopt;
        skip_space();
        if (key == "id" && !has_id) {
          if (!unsigned_number(call.id)) return std::nullopt;
          has_id = true;
        } else if (key == "cmd" && !has_cmd) {
          if (!string(call.cmd)) return std::nullopt;
          has_cmd = true;
        } else if (key == "args" && !has_args) {
          if (!string_members(call.args)) return std::nullopt;
          has_args = true;
        } else {
          return std::nullopt;
        }
        if (peek(',')) {
          ++pos_;
          continue;
        }
        if (!expect('}')) return std::nullopt;
        break;
      }
    } else {
      ++pos_;
    }
    skip_space();
    if (pos_ != text_.size() || !has_id || !has_cmd) return std::nullopt;
    if (taken_.bytes != 0) {
      std::string& line = *owned_;
      line.resize(velisk::json::decode_json_string_over(line, taken_.pos, 0));
      call.args[taken_.key].get_ref<std::string&>() = std::move(line);
    }
    return call;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  // After white space, whether the next byte is `c` (left unread).
  bool peek(char c) {
    skip_space();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool expect(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  bool string(std::string& out) {
    skip_space();
    const auto end = velisk::json::read_json_string(text_, pos_, out);
    if (!end) return false;
    pos_ = *end;
    return true;
  }
  // 0 or a digit 1-9 and more digits, within 64 bits, not followed by a
  // fraction or an exponent: what the general reader takes for an unsigned
  // integer.
  bool unsigned_number(std::uint64_t& n) {
    const std::size_t start = pos_;
    n = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (n > (UINT64_MAX - d) / 10) return false;
      n = n * 10 + d;
      ++pos_;
    }
    if (pos_ == start || (text_[start] == '0' && pos_ - start > 1)) return false;
    return pos_ == text_.size() || (text_[pos_] != '.' && text_[pos_] != 'e' && text_[pos_] != 'E');
  }
  // A string value; with a line to take, the longest one from
  // kTakenArgBytes on is only checked and left for the end.
  bool member_value(json& out, std::string key) {
    if (owned_ == nullptr) {
      std::string value;
      return string(value) && out.emplace(std::move(key), std::move(value)).second;
    }
    skip_space();
    const auto end = velisk::json::skip_json_string(text_, pos_);
    if (!end) return false;
    const std::size_t bytes = *end - pos_;
    if (bytes < kTakenArgBytes || bytes <= taken_.bytes) {
      std::string value;
      (void)velisk::json::read_json_string(text_, pos_, value);
      pos_ = *end;
      return out.emplace(std::move(key), std::move(value)).second;
    }
    if (!out.emplace(key, std::string()).second) return false;
    // A longer one came: the one left so far is read as the others are.
    if (taken_.bytes != 0)
      (void)velisk::json::read_json_string(text_, taken_.pos, out[taken_.key].get_ref<std::string&>());
    taken_ = {std::move(key), pos_, bytes};
    pos_ = *end;
    return true;
  }
  // {} or {"key": "value", …} with distinct keys.
  bool string_members(json& out) {
    if (!expect('{')) return false;
    out = json::object();
    if (peek('}')) {
      ++pos_;
      return true;
    }
    for (;;) {
      std::string key;
      if (!string(key) || !expect(':') || !member_value(out, std::move(key))) return false;
      if (peek(',')) {
        ++pos_;
        continue;
      }
      return expect('}');
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string* owned_ = nullptr;
  struct Taken {
    std::string key;
    std::size_t pos = 0;    // its opening quote
    std::size_t bytes = 0;  // its text, quotes included; 0 for none
  } taken_;
};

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

// A line that the plain reader does not take.
Result<platform::Call, CallLineFault> read_general_call_line(std::string_view line);

}  // namespace

std::optional<platform::Call> read_plain_call_line(std::string_view line) { return PlainCallReader(line).call(); }

std::optional<platform::Call> read_plain_owned_call_line(std::string&& line) { return PlainCallReader(line).call(); }

std::optional<nlohmann::json> read_plain_call_args(std::string_view args) { return PlainCallReader(args).args(); }

Result<platform::Call, CallLineFault> read_call_line(std::string_view line) {
  // A restoring's text of many megabytes is read here by spans, not a byte at
  // a time.
  if (auto plain = read_plain_call_line(line)) return std::move(*plain);
  return read_general_call_line(line);
}

Result<platform::Call, CallLineFault> read_owned_call_line(std::string&& line) {
  if (auto plain = PlainCallReader(line).call()) return std::move(*plain);
  // Not taken: the line is as it came.
  return read_general_call_line(line);
}

namespace {

Result<platform::Call, CallLineFault> read_general_call_line(std::string_view line) {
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
  if (line.find('\0') == std::string_view::npos) nlohmann::json::sax_parse(line, &seen);
  if (!seen.id) return Err{CallLineFault{std::nullopt, "invalid call: not a JSON object"}};
  call.id = *seen.id;
  if (!seen.cmd) return Err{CallLineFault{call.id, "invalid call: no command name"}};
  call.cmd = std::move(*seen.cmd);
  call.args_error = platform::bad_args_text(call.cmd, msg.error());
  return call;
}

}  // namespace
}  // namespace velisk
