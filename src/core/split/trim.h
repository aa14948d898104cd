#pragma once
// Trimming characters with the White_Space property, as every blank test and cell value uses.
#include <cstddef>
#include <string_view>

namespace velisk::split {

struct TrimmedSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The span of `text[start, end)` left once White_Space characters are removed from both ends.
TrimmedSpan trim_white_space(std::string_view text, std::size_t start, std::size_t end);

inline std::string_view trimmed(std::string_view text) {
  const TrimmedSpan t = trim_white_space(text, 0, text.size());
  return text.substr(t.start, t.end - t.start);
}

// Nothing is left of the text once White_Space is trimmed.
bool is_blank(std::string_view text);

}  // namespace velisk::split
