#pragma once
// Where stretches of a text land once its span replacements are applied: a
// pass notes the offsets of a value in its source, rebuilds the text, and
// needs the same value's offsets in what it wrote.
#include <cstdint>
#include <span>
#include <vector>

#include "core/engine/result_parts.h"
#include "core/engine/span_replacements.h"
#include "core/split/split_line.h"

namespace velisk::engine {

// Half-open byte span of a text.
struct TextSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

// Each offset moves by the length changes of the replacements that end at or
// before it, so a replacement inside a span moves its end but not its start.
// The spans may come in any order; they should not cut a replaced stretch.
std::vector<TextSpan> shift_spans(const SpanReplacements& map, std::span<const TextSpan> spans);

// The same on the cells' start and end, in place, `base` then added to each:
// the output offset at which the rebuilt text was appended.
void shift_cell_spans(const SpanReplacements& map, std::span<UnrecognizedCell> cells, std::uint64_t base = 0);

// Where a record's cells (in order) lie in the text rebuilt from its map,
// the cells at the ascending indices `left_out` dropped, into `out`. A bound
// inside a replaced stretch goes to the end of its replacement, so a stretch
// that spans cells goes whole to the cell where it begins.
void cells_in_rebuilt_text(const SpanReplacements& map, std::span<const split::Span> cells,
                           std::span<const std::uint64_t> left_out, std::vector<split::Span>& out);

}  // namespace velisk::engine
