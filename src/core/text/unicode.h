#pragma once
// Unicode character properties and UTF-8 stepping shared by every text rule.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/utf8_step.h"

namespace velisk::text {

// The White_Space property: U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// The Alphabetic property (ICU u_isUAlphabetic).
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);

// Decodes the character at `pos` of valid UTF-8 text and advances `pos` past it.
inline char32_t next_char(std::string_view s, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  if (p[0] < 0x80) {
    ++pos;
    return p[0];
  }
  // Valid text: the lead byte alone gives the length.
  const std::uint32_t length = p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
  pos += length;
  return detail::utf8_decode(p, length);
}

// Decodes the character that ends just before `pos` of valid UTF-8 text and moves `pos` to its start.
inline char32_t prev_char(std::string_view s, std::size_t& pos) {
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t p = start;
  const char32_t c = next_char(s, p);
  pos = start;
  return c;
}

}  // namespace velisk::text
