#pragma once
// The replacements of a pass over a JSON text's values, held compactly: a
// document of millions of values gets as many replacements, and a tree node
// and a string for each would cost more memory than the text itself.
//
// Spans are claimed in phases (the values, then the removed members, then the
// keys), each mostly in ascending order. As with engine::SpanReplacements, the
// first claim on some bytes wins, and the rebuild and the shift of cells
// match its own: at equal bounds an earlier claim comes first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velisk::json {

class ValueEdits {
 public:
  ValueEdits() : phases_(1) {}

  // Room for `count` claims in the current phase, backed only as it fills.
  void reserve(std::size_t count);
  // Claims from now on belong to a new phase.
  void next_phase() { phases_.emplace_back(); }

  // True when no accepted span overlaps [start, end). Empty spans overlap only
  // a span that holds them strictly inside.
  bool span_is_free(std::uint64_t start, std::uint64_t end) const;
  // Records the replacement when the span is free (answer false otherwise).
  bool insert_span(std::uint64_t start, std::uint64_t end, std::string_view replacement);

  // Claims again in the current phase what `later` claimed, phase after
  // phase in span order: for claims made in text order, as if they had
  // been made here.
  void append(const ValueEdits& later);
  // No claim and one phase, the room kept.
  void clear();

  bool empty() const;
  // The length of `text` rebuilt (before any widening to whole characters).
  std::size_t rebuilt_size(std::size_t text_size) const;
  // Appends `text` with every span replaced, as engine::rebuild_text does.
  void rebuild(std::string_view text, std::string& out) const;
  // Moves the start and end of each cell from the source to the rebuilt
  // text, as engine::shift_cell_spans does. Any kind of cell with byte
  // offsets `start` and `end` will do, so that this folder need not know a
  // run's result.
  template <class Cells>
  void shift_cells(Cells& cells) const {
    std::vector<std::uint64_t*> offsets;
    offsets.reserve(std::size(cells) * 2);
    for (auto& c : cells) {
      offsets.push_back(&c.start);
      offsets.push_back(&c.end);
    }
    shift_offsets(offsets);
  }
  // The same on byte offsets of the source, in place; `offsets` is reordered.
  void shift_offsets(std::span<std::uint64_t*> offsets) const;

 private:
  struct Edit {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t at = 0;  // of the replacement in texts_
    std::uint64_t size = 0;
  };
  using Phase = std::vector<Edit>;

  static bool free_in(const Phase& phase, std::uint64_t start, std::uint64_t end);
  std::string_view text_of(const Edit& e) const { return std::string_view(texts_).substr(e.at, e.size); }
  // Calls f on every edit in the order of (start, end, claim).
  template <class F>
  void in_order(F f) const;

  std::vector<Phase> phases_;  // each sorted by (start, end), claims in order at equal bounds
  std::string texts_;
};

}  // namespace velisk::json
