/*
 * Tests a match by moving both of its ends onto character boundaries and then looking at the one
 * character on each side.
 */
#include "core/text/whole_word.h"

#include <algorithm>

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::text {

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return text::is_alphabetic(c) || text::is_numeric(c);
}

bool is_whole_word(std::string_view text, std::size_t start, std::size_t end) {
  // Positions that cut a character take that character as the neighbour.
  start = text::ceil_char_boundary(text, std::min(start, text.size()));
  end = text::floor_char_boundary(text, std::min(end, text.size()));
  if (start > 0) {
    // start is at least 1 here, so start - 1 falls in the preceding character and the floor finds
    // its first byte.
    const std::size_t before = text::floor_char_boundary(text, start - 1);
    if (is_word_char(text::utf8_step(text, before).c)) return false;
  }
  // The size test comes first because utf8_step needs a position inside the text.
  if (end < text.size() && is_word_char(text::utf8_step(text, end).c)) return false;
  return true;
}

}  // namespace velisk::text
