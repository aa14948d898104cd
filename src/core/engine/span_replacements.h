#pragma once
// Replacements of byte spans of one text, collected first and applied in one
// pass, so that offsets found in the source stay valid while they are gathered.
//
// A pass claims a record's spans by the million, mostly one or two a record:
// they are kept in flat lists reused from text to text, never a node each.
// Claims come in runs in ascending order (a rule's cells, then each search of
// the free text from the start again): a run is appended to a list of its
// own, and merged into the sorted entries when the next run starts, so that
// a long text claimed by several searches costs a merge per search.
// The replacement texts are copied into blocks kept from text to text, so a
// claim allocates nothing once the room has grown to a text's needs.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::engine {

struct SpanKey {
  std::size_t start = 0;  // byte offset of the first replaced byte
  std::size_t end = 0;    // byte offset after the last one (start == end inserts)
  std::uint64_t insertion = 0;
  auto operator<=>(const SpanKey&) const = default;
};

struct SpanEntry {
  SpanKey first;
  std::string_view second;  // the replacement, in the blocks of its SpanReplacements
  bool operator==(const SpanEntry&) const = default;
};

class SpanReplacements {
 public:
  SpanReplacements() = default;
  // A copy keeps its texts in blocks of its own.
  SpanReplacements(const SpanReplacements& other);
  SpanReplacements& operator=(const SpanReplacements& other);
  SpanReplacements(SpanReplacements&&) noexcept = default;
  SpanReplacements& operator=(SpanReplacements&&) noexcept = default;

  // True when no accepted span overlaps [start, end). Empty spans overlap only
  // a span that holds them strictly inside.
  bool span_is_free(std::size_t start, std::size_t end) const;
  // Records the replacement when the span is free; the first claim on some
  // bytes wins and a later one is dropped (answer false).
  // The text is copied: `replacement` need not outlive the call.
  bool insert_span(std::size_t start, std::size_t end, std::string_view replacement);

  // Forgets every span, for the next text of a loop; the room is kept.
  void clear() {
    sorted_.clear();
    run_.clear();
    next_insertion_ = 0;
    block_ = 0;
    used_ = 0;
  }

  std::size_t size() const { return sorted_.size() + run_.size(); }
  bool empty() const { return sorted_.empty() && run_.empty(); }
  // Every entry in (start, end, insertion) order.
  const std::vector<SpanEntry>& entries() const {
    merge_run();
    return sorted_;
  }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  static bool free_in(const std::vector<SpanEntry>& list, std::size_t start, std::size_t end);
  void merge_run() const;
  void append_to_run(std::size_t start, std::size_t end, std::string_view replacement);
  // A copy of `text` in the blocks; blocks never move, so the views stay valid until clear().
  std::string_view keep(std::string_view text);

  // Both in key order: the run's keys all come after the previous run's
  // last one, not after every sorted entry.
  mutable std::vector<SpanEntry> sorted_;
  mutable std::vector<SpanEntry> run_;
  mutable std::vector<SpanEntry> merged_;  // room of the merge, kept
  std::uint64_t next_insertion_ = 0;
  std::vector<Block> blocks_;  // kept across clear()
  std::size_t block_ = 0;      // the block being filled
  std::size_t used_ = 0;       // bytes of it taken
};

// Appends `text` with every recorded span replaced. A span that reaches past
// the text is cut at its end and one that cuts a character is widened to whole
// characters, so the output never holds a broken character.
void rebuild_text(const SpanReplacements& replacements, std::string_view text, std::string& output);
// The rebuilt text (a plain copy when nothing was recorded).
std::string apply_replacements(const SpanReplacements& replacements, std::string_view text);

}  // namespace velisk::engine
