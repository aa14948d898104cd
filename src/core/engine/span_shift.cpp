#include "core/engine/span_shift.h"

#include <algorithm>

namespace velisk::engine {
namespace {

// Adds to every offset the length changes of the replacements ending at or
// before it. `each(f)` calls f on every offset. Entries that insert_span
// accepted do not overlap, so in key order their ends never decrease and one
// sweep serves offsets taken in ascending order; other orders are sorted first.
template <class Each>
void shift_offsets(const SpanReplacements& map, std::uint64_t base, Each each) {
  const auto& entries = map.entries();
  const auto sweep = [&](auto each_ascending) {
    auto it = entries.begin();
    std::uint64_t delta = 0;  // modulo 2^64: the sum never goes below zero for an offset in the text
    each_ascending([&](std::uint64_t& offset) {
      for (; it != entries.end() && it->first.end <= offset; ++it)
        delta += it->second.size() - static_cast<std::uint64_t>(it->first.end - it->first.start);
      offset += delta + base;
    });
  };

  bool ascending = true;
  std::uint64_t previous = 0;
  each([&](std::uint64_t& offset) {
    ascending = ascending && offset >= previous;
    previous = offset;
  });
  if (ascending) {
    sweep(each);
    return;
  }
  std::vector<std::uint64_t*> offsets;
  each([&](std::uint64_t& offset) { offsets.push_back(&offset); });
  std::sort(offsets.begin(), offsets.end(), [](const std::uint64_t* a, const std::uint64_t* b) { return *a < *b; });
  sweep([&](auto f) {
    for (std::uint64_t* offset : offsets) f(*offset);
  });
}

}  // namespace

std::vector<TextSpan> shift_spans(const SpanReplacements& map, std::span<const TextSpan> spans) {
  std::vector<TextSpan> out(spans.begin(), spans.end());
  shift_offsets(map, 0, [&](auto f) {
    for (TextSpan& s : out) {
      f(s.start);
      f(s.end);
    }
  });
  return out;
}

void shift_cell_spans(const SpanReplacements& map, std::span<UnrecognizedCell> cells, std::uint64_t base) {
  shift_offsets(map, base, [&](auto f) {
    for (UnrecognizedCell& c : cells) {
      f(c.start);
      f(c.end);
    }
  });
}

void cells_in_rebuilt_text(const SpanReplacements& map, std::span<const split::Span> cells,
                           std::span<const std::uint64_t> left_out, std::vector<split::Span>& out) {
  out.clear();
  const auto& entries = map.entries();
  auto it = entries.begin();
  std::uint64_t delta = 0;  // modulo 2^64
  // Bounds come in ascending order: one sweep over the entries serves them all.
  const auto move = [&](std::uint64_t offset) {
    for (; it != entries.end() && it->first.end <= offset; ++it)
      delta += it->second.size() - static_cast<std::uint64_t>(it->first.end - it->first.start);
    if (it != entries.end() && it->first.start < offset) return it->first.start + delta + it->second.size();
    return offset + delta;
  };
  std::size_t d = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (d < left_out.size() && left_out[d] == k) {
      ++d;
      continue;
    }
    const std::uint64_t start = move(cells[k].start);
    out.push_back(split::Span{start, move(cells[k].end)});
  }
}

}  // namespace velisk::engine
