#pragma once
// Reading a JSON string token (RFC 8259): escapes resolved, a high and a low surrogate
// escape joined into one character, and the kind and place of the first fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::json {

enum class StringFault : std::uint8_t {
  None,
  Eof,                    // the text ends inside the string
  ControlCharacter,       // a raw byte below 20
  InvalidUtf8,            // only looked for when asked
  InvalidEscape,          // an unknown escape letter, or a \u digit that is not hex
  LoneTrailingSurrogate,  // a low surrogate escape with no high one before it
  LoneLeadingSurrogate,   // a high surrogate escape with no low one after it
};

struct StringToken {
  StringFault fault = StringFault::None;
  // Without a fault, just after the closing quote. With one: Eof, the text's size; an
  // escape letter or digit that is wrong, its position; a lone surrogate, the last digit
  // of the escape that is judged; otherwise the offending byte.
  std::size_t pos = 0;
};

// Reads the string whose opening quote is at `open`, appending its decoded text to
// `decoded` when given. With `check_utf8`, raw bytes above 7F must be well-formed UTF-8.
StringToken read_string_token(std::string_view text, std::size_t open, std::string* decoded, bool check_utf8);

}  // namespace velisk::json
