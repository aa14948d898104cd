#include "core/engine/span_replacements.h"

#include <algorithm>

#include "core/text/utf8.h"

namespace velisk::engine {

bool SpanReplacements::span_is_free(std::size_t start, std::size_t end) const {
  if (end < start) return false;
  // Entries do not overlap one another, so walking down from the last entry
  // that starts before `end`, the first one that starts before `start` is the
  // last that could reach the span.
  auto it = entries_.lower_bound(SpanKey{end, 0, 0});
  while (it != entries_.begin()) {
    --it;
    if (it->first.end > start) return false;
    if (it->first.start < start) return true;
  }
  return true;
}

bool SpanReplacements::insert_span(std::size_t start, std::size_t end, std::string replacement) {
  if (!span_is_free(start, end)) return false;
  entries_.emplace(SpanKey{start, end, next_insertion_}, std::move(replacement));
  ++next_insertion_;
  return true;
}

void rebuild_text(const SpanReplacements& replacements, std::string_view text, std::string& output) {
  std::size_t pos = 0;
  for (const auto& [key, replacement] : replacements.entries()) {
    // Callers take spans from this text; should one not fit, keep the output
    // made of whole characters: clamp to the text and widen to character boundaries.
    const std::size_t start = std::max(pos, text::floor_char_boundary(text, key.start));
    const std::size_t end = std::max(start, text::ceil_char_boundary(text, key.end));
    output.append(text.substr(pos, start - pos));
    output.append(replacement);
    pos = end;
  }
  output.append(text.substr(pos));
}

std::string apply_replacements(SpanReplacements replacements, std::string_view text) {
  if (replacements.empty()) return std::string(text);
  std::string output;
  output.reserve(text.size() + 16);
  rebuild_text(std::move(replacements), text, output);
  return output;
}

}  // namespace velisk::engine
