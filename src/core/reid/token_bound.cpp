/*
 * Tests the nearest character beyond any underscores on each side of a token; a letter or digit
 * there, ASCII or not, rejects it.
 */
#include "core/reid/token_bound.h"

#include "core/text/unicode.h"

namespace velisk::reid {
namespace {

bool is_letter_or_digit(char32_t c) {
  // Bit 0x20 folds capitals onto small letters: 'C' (0x43) becomes 'c' (0x63).
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return text::is_alphabetic(c) || text::is_numeric(c);
}

}  // namespace

bool is_token_bounded(std::string_view text, std::size_t start, std::size_t end) {
  // Stepping by bytes keeps to character boundaries, since in UTF-8 no multi-byte character
  // contains the byte '_'.
  std::size_t left = start;
  while (left > 0 && text[left - 1] == '_') --left;
  if (left > 0 && is_letter_or_digit(text::prev_char(text, left))) return false;
  std::size_t right = end;
  while (right < text.size() && text[right] == '_') ++right;
  if (right < text.size() && is_letter_or_digit(text::next_char(text, right))) return false;
  return true;
}

}  // namespace velisk::reid
