#pragma once
// Trimming characters with the White_Space property, as every blank test and cell value uses.
#include <cstddef>
#include <string_view>

namespace velisk::split {

struct TrimmedSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

// trim_white_space for a span that may start or end with White_Space.
TrimmedSpan trim_white_space_at_ends(std::string_view text, std::size_t start, std::size_t end);

// The span of `text[start, end)` left once White_Space characters are removed from both ends.
// Most cells start and end with a printable ASCII byte: they are told at once.
inline TrimmedSpan trim_white_space(std::string_view text, std::size_t start, std::size_t end) {
  if (start < end) {
    const auto first = static_cast<unsigned char>(text[start]);
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80) return {start, end};
  }
  return trim_white_space_at_ends(text, start, end);
}

inline std::string_view trimmed(std::string_view text) {
  const TrimmedSpan t = trim_white_space(text, 0, text.size());
  return text.substr(t.start, t.end - t.start);
}

// Nothing is left of the text once White_Space is trimmed.
bool is_blank(std::string_view text);

}  // namespace velisk::split
