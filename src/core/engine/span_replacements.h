#pragma once
// Replacements of byte spans of one text, collected first and applied in one
// pass, so that offsets found in the source stay valid while they are gathered.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velisk::engine {

struct SpanKey {
  std::size_t start = 0;  // byte offset of the first replaced byte
  std::size_t end = 0;    // byte offset after the last one (start == end inserts)
  std::uint64_t insertion = 0;
  auto operator<=>(const SpanKey&) const = default;
};

class SpanReplacements {
 public:
  // True when no accepted span overlaps [start, end). Empty spans overlap only
  // a span that holds them strictly inside.
  bool span_is_free(std::size_t start, std::size_t end) const;
  // Records the replacement when the span is free; the first claim on some
  // bytes wins and a later one is dropped (answer false).
  bool insert_span(std::size_t start, std::size_t end, std::string replacement);

  // Forgets every span, for the next text of a loop.
  void clear() {
    entries_.clear();
    next_insertion_ = 0;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::map<SpanKey, std::string>& entries() const { return entries_; }

 private:
  std::map<SpanKey, std::string> entries_;
  std::uint64_t next_insertion_ = 0;
};

// Appends `text` with every recorded span replaced. A span that reaches past
// the text is cut at its end and one that cuts a character is widened to whole
// characters, so the output never holds a broken character.
void rebuild_text(const SpanReplacements& replacements, std::string_view text, std::string& output);
// The rebuilt text (a plain copy when nothing was recorded).
std::string apply_replacements(SpanReplacements replacements, std::string_view text);

}  // namespace velisk::engine
