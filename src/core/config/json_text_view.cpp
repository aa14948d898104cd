/*
 * Reads JSON in place by moving byte positions over a text. The TextSource scanners check the
 * grammar and return the position just past what they read or a fault, while TextValue picks a
 * scanner by the first byte of its value and converts or describes the result. Containers are
 * walked through first_entry, read_key and next_entry, which leave the position on the first byte
 * of a key or value, so each can rely on the one before. TextValue stores the end it finds in
 * end_, which lets skip() avoid a second walk over the same bytes.
 */
#include "core/config/json_text_view.h"

#include <charconv>

#include "core/json/string_token.h"

namespace velisk::config::detail {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* eof_text(char close) { return close == '}' ? "EOF while parsing an object" : "EOF while parsing a list"; }

}  // namespace

// Returns the text's size when nothing but whitespace is left, so a caller has to check the bound
// before it reads a byte there.
std::size_t TextSource::skip_ws(std::size_t pos) const {
  while (pos < text_.size() && is_ws(text_[pos])) ++pos;
  return pos;
}

// Judges the first byte alone: a lone "-" passes here and fails later in scan_number. Reporting a
// bad first byte here gives "expected value" at its own position.
Status<Fault> TextSource::check_value_start(std::size_t pos) const {
  if (pos >= text_.size()) return Err{fault_eof("EOF while parsing a value")};
  switch (const char c = text_[pos]) {
    case '{':
    case '[':
    case '"':
    case 't':
    case 'f':
    case 'n':
    case '-': return ok_unit;
    default:
      if (is_digit(c)) return ok_unit;
      return Err{fault_at(pos, "expected value")};
  }
}

// With a null `decoded` the string is checked without keeping its content, which is how scan_value
// passes over string values.
Result<std::size_t, Fault> TextSource::scan_string(std::size_t pos, std::string* decoded) const {
  if (decoded) decoded->clear();
  const json::StringToken t = json::read_string_token(text_, pos, decoded, true);
  switch (t.fault) {
    case json::StringFault::None: return t.pos;
    case json::StringFault::Eof: return Err{fault_eof("EOF while parsing a string")};
    case json::StringFault::ControlCharacter:
      return Err{fault_at(t.pos, "control character (\\u0000-\\u001F) found while parsing a string")};
    case json::StringFault::InvalidUtf8: return Err{fault_at(t.pos, "invalid UTF-8 in string")};
    case json::StringFault::InvalidEscape: return Err{fault_at(t.pos, "invalid escape")};
    case json::StringFault::LoneTrailingSurrogate: return Err{fault_at(t.pos, "lone trailing surrogate in hex escape")};
    case json::StringFault::LoneLeadingSurrogate: return Err{fault_at(t.pos, "lone leading surrogate in hex escape")};
  }
  return Err{fault_at(t.pos, "invalid escape")};
}

// The caller guarantees that `pos` is inside the text, since the sign is read without a bound
// check. The scan stops at the first byte that can't continue the number and leaves it to the
// caller: in "12]" it returns the position of "]".
Result<std::size_t, Fault> TextSource::scan_number(std::size_t pos) const {
  std::size_t i = pos;
  // Demands at least one digit: "1." at the end of the text is an EOF fault, while "1.x" is an
  // invalid number at the "x".
  auto digits = [&]() -> Status<Fault> {
    if (i >= text_.size()) return Err{fault_eof("EOF while parsing a value")};
    if (!is_digit(text_[i])) return Err{fault_at(i, "invalid number")};
    while (i < text_.size() && is_digit(text_[i])) ++i;
    return ok_unit;
  };
  if (text_[i] == '-') ++i;
  // A leading zero is the whole integer part. For "01" the scan ends after the "0", and inside a
  // container next_entry then rejects the "1" as a missing comma.
  if (i < text_.size() && text_[i] == '0') {
    ++i;
  } else if (auto d = digits(); !d) {
    return Err{std::move(d.error())};
  }
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    if (auto d = digits(); !d) return Err{std::move(d.error())};
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (auto d = digits(); !d) return Err{std::move(d.error())};
  }
  return i;
}

// Compares byte by byte so that a cut-off "tru" is reported as EOF and "trux" at its "x". What
// follows the word is not looked at.
Result<std::size_t, Fault> TextSource::scan_literal(std::size_t pos, std::string_view word) const {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (pos + k >= text_.size()) return Err{fault_eof("EOF while parsing a value")};
    if (text_[pos + k] != word[k]) return Err{fault_at(pos + k, "expected ident")};
  }
  return pos + word.size();
}

// Expects `pos` just past the opening bracket. End means that the container was empty and its
// closing bracket is already consumed.
Result<TextSource::Step, Fault> TextSource::first_entry(std::size_t& pos, char close) const {
  pos = skip_ws(pos);
  if (pos >= text_.size()) return Err{fault_eof(eof_text(close))};
  if (text_[pos] == close) {
    ++pos;
    return Step::End;
  }
  // For an object the first byte is left to read_key, which has its own message for a key that
  // isn't a string.
  if (close == ']') {
    if (auto s = check_value_start(pos); !s) return Err{std::move(s.error())};
  }
  return Step::Entry;
}

// Expects `pos` just past a finished value. On End the closing bracket is consumed; on Entry the
// comma is, and `pos` stands on the next key or value.
Result<TextSource::Step, Fault> TextSource::next_entry(std::size_t& pos, char close) const {
  pos = skip_ws(pos);
  if (pos >= text_.size()) return Err{fault_eof(eof_text(close))};
  if (text_[pos] == close) {
    ++pos;
    return Step::End;
  }
  if (text_[pos] != ',') return Err{fault_at(pos, close == '}' ? "expected `,` or `}`" : "expected `,` or `]`")};
  pos = skip_ws(pos + 1);
  if (pos >= text_.size()) return Err{fault_eof(eof_text(close))};
  // Tested before the value check, so that "[1,]" is called a trailing comma and not a missing
  // value.
  if (text_[pos] == close) return Err{fault_at(pos, "trailing comma")};
  if (close == ']') {
    if (auto s = check_value_start(pos); !s) return Err{std::move(s.error())};
  }
  return Step::Entry;
}

// `pos` must be inside the text, which an Entry from first_entry or next_entry ensures. On success
// it has moved past the colon to the first byte of the member's value.
Status<Fault> TextSource::read_key(std::size_t& pos, std::string& key) const {
  if (text_[pos] != '"') return Err{fault_at(pos, "key must be a string")};
  auto end = scan_string(pos, &key);
  if (!end) return Err{std::move(end.error())};
  pos = skip_ws(*end);
  if (pos >= text_.size()) return Err{fault_eof("EOF while parsing an object")};
  if (text_[pos] != ':') return Err{fault_at(pos, "expected `:`")};
  pos = skip_ws(pos + 1);
  return check_value_start(pos);
}

// Checks one whole value, nested ones included, and returns the position just past it. Nesting is
// kept in `open` instead of in recursive calls, so deep input grows a string and not the call
// stack. For "[1,{}]" the stack goes "]", "]}", "]", empty, and the result is 6.
Result<std::size_t, Fault> TextSource::scan_value(std::size_t pos, std::uint32_t level, std::uint32_t limit) const {
  std::string open;  // closing brackets of the containers being read, innermost last
  std::string scratch_key;
  for (;;) {
    // At the first byte of a value.
    if (auto s = check_value_start(pos); !s) return Err{std::move(s.error())};
    const char c = text_[pos];
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      // A limit of 0 turns the check off. Otherwise `level` counts towards the depth: with level 1
      // and limit 3, "[[[" fails at its third bracket, as 1 + 2 + 1 exceeds 3.
      if (limit > 0 && level + open.size() + 1 > limit) return Err{fault_at(pos, "recursion limit exceeded")};
      open.push_back(close);
      ++pos;
      auto step = first_entry(pos, close);
      if (!step) return Err{std::move(step.error())};
      // An empty container is already a finished value, so control falls through to the loop
      // below, as it does after a scalar.
      if (*step == Step::End) {
        open.pop_back();
      } else {
        if (close == '}') {
          if (auto k = read_key(pos, scratch_key); !k) return Err{std::move(k.error())};
        }
        continue;
      }
    } else {
      Result<std::size_t, Fault> end = c == '"'   ? scan_string(pos, nullptr)
                                       : c == 't' ? scan_literal(pos, "true")
                                       : c == 'f' ? scan_literal(pos, "false")
                                       : c == 'n' ? scan_literal(pos, "null")
                                                  : scan_number(pos);
      if (!end) return Err{std::move(end.error())};
      pos = *end;
    }
    // After a value: close what ends here, or find the next entry.
    for (;;) {
      if (open.empty()) return pos;
      const char close = open.back();
      auto step = next_entry(pos, close);
      if (!step) return Err{std::move(step.error())};
      // The closed container is itself a value of the one around it, so the loop asks again with
      // the next bracket out.
      if (*step == Step::End) {
        open.pop_back();
        continue;
      }
      if (close == '}') {
        if (auto k = read_key(pos, scratch_key); !k) return Err{std::move(k.error())};
      }
      break;
    }
  }
}

// The first byte settles the kind without checking the rest. Any byte not listed counts as a
// number, so begin_ has to stand on a byte that check_value_start accepts.
Kind TextValue::kind() const {
  switch (src_->text()[begin_]) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Bool;
    case 'n': return Kind::Null;
    default: return Kind::Number;
  }
}

// The first byte chooses which word to expect, and scan_literal then verifies all of it.
Result<bool, Fault> TextValue::boolean() {
  const bool value = src_->text()[begin_] == 't';
  auto end = src_->scan_literal(begin_, value ? "true" : "false");
  if (!end) return Err{std::move(end.error())};
  end_ = *end;
  return value;
}

// Sorts the literal by its spelling: a ".", "e" or "E" makes it a float, so "1e2" is one even
// though its value is whole.
Result<Number, Fault> TextValue::number() {
  auto end = src_->scan_number(begin_);
  if (!end) return Err{std::move(end.error())};
  end_ = *end;
  const std::string_view lit = src_->text().substr(begin_, end_ - begin_);
  Number n;
  if (lit.find_first_of(".eE") != std::string_view::npos) {
    n.form = Number::Form::Float;
    double d = 0;
    auto [p, ec] = std::from_chars(lit.data(), lit.data() + lit.size(), d);
    // A literal that double can't represent in range, such as 1e999, is shown as it was written.
    n.shown = ec == std::errc{} ? float_text(d) : std::string(lit);
    return n;
  }
  std::string_view digits = lit;
  if (lit[0] == '-') {
    digits.remove_prefix(1);
    if (digits != "0") {  // -0 is the integer zero
      // `value` and `fits` are not set on this path; a negative integer is carried as text in
      // `shown`.
      n.form = Number::Form::Negative;
      n.shown = std::string(lit);
      return n;
    }
  }
  n.shown = std::string(digits);
  // On overflow from_chars leaves `value` untouched, so `fits` must be consulted before it;
  // `shown` still holds every digit.
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n.value);
  n.fits = ec == std::errc{};
  return n;
}

Result<std::string, Fault> TextValue::string() {
  std::string out;
  auto end = src_->scan_string(begin_, &out);
  if (!end) return Err{std::move(end.error())};
  end_ = *end;
  return out;
}

// Scalars are fully read, so a malformed one gives its fault instead of a description. Arrays and
// objects are named from the first byte, and end_ stays as it was.
Result<std::string, Fault> TextValue::describe() {
  switch (kind()) {
    case Kind::Null: {
      auto end = src_->scan_literal(begin_, "null");
      if (!end) return Err{std::move(end.error())};
      end_ = *end;
      return std::string("null");
    }
    case Kind::Bool: {
      auto b = boolean();
      if (!b) return Err{std::move(b.error())};
      return std::string(*b ? "boolean `true`" : "boolean `false`");
    }
    case Kind::Number: {
      auto n = number();
      if (!n) return Err{std::move(n.error())};
      return describe_number(*n);
    }
    case Kind::String: {
      auto s = string();
      if (!s) return Err{std::move(s.error())};
      return describe_string(*s);
    }
    case Kind::Array: return std::string("sequence");
    case Kind::Object: return std::string("map");
    case Kind::Other: break;
  }
  return std::string("value");
}

// Also records the end, so a later skip() returns at once.
Status<Fault> TextValue::check_nesting(std::uint32_t limit) {
  auto end = src_->scan_value(begin_, level_, limit);
  if (!end) return Err{std::move(end.error())};
  end_ = *end;
  return ok_unit;
}

Result<std::size_t, Fault> TextValue::skip() {
  if (end_ == kUnknown) {
    // The limit of 0 means that depth is not checked here; check_nesting is the call that enforces
    // one.
    auto end = src_->scan_value(begin_, level_, 0);
    if (!end) return Err{std::move(end.error())};
    end_ = *end;
  }
  return end_;
}

// The column counts the bytes consumed since the last newline, not characters. For "a\nbc" with 3
// bytes consumed, the line starts at 2 and the column is 1; with 2 consumed it is 0.
TextPosition text_position(std::string_view text, std::size_t consumed) {
  TextPosition p;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = consumed - line_start;
  return p;
}

}  // namespace velisk::config::detail
