#pragma once
// ICU takes 32-bit lengths: longer texts go through it in pieces cut where the
// operation does not look across the cut.
#include <cstddef>
#include <string_view>

#include "core/text/utf8.h"

namespace velisk::text {

inline constexpr std::size_t kIcuPieceBytes = std::size_t{1} << 28;

// End of the piece that begins at `start` (a character boundary): the text's
// end when the rest holds at most `max_bytes`; otherwise the last position p in
// (start, start + max_bytes] such that the character at p satisfies
// `is_cut_before`; failing that, the last character boundary in that range; and
// when not even one character fits, the end of the first character. Always
// greater than `start` while start < text.size().
template <class IsCutBefore>
std::size_t icu_piece_end(std::string_view text, std::size_t start, std::size_t max_bytes, IsCutBefore is_cut_before) {
  if (text.size() - start <= max_bytes) return text.size();
  const std::size_t limit = floor_char_boundary(text, start + max_bytes);
  if (limit <= start) return ceil_char_boundary(text, start + 1);
  for (std::size_t p = limit; p > start; p = floor_char_boundary(text, p - 1)) {
    if (is_cut_before(utf8_step(text, p).c)) return p;
  }
  return limit;
}

}  // namespace velisk::text
