/*
 * Records where output records and their cells lie, and keeps those offsets right when outputs are
 * joined or the text is edited. Cells of all records share one flat vector, and each record finds
 * its own by first index and count, so both vectors must grow in step.
 */
#include "core/engine/output_bounds.h"

namespace velisk::engine {

void keep_record_bounds(OutputBounds& bounds, std::uint64_t start, std::uint64_t end, std::uint64_t next,
                        std::span<const split::Span> cells) {
  // The first cell index is the vector's size before this record's cells are pushed.
  bounds.records.push_back(RecordBounds{start, end, next, bounds.cells.size(), cells.size()});
  for (const split::Span& c : cells) bounds.cells.push_back(split::Span{start + c.start, start + c.end});
}

void append_bounds(OutputBounds& into, const OutputBounds& next, std::uint64_t offset) {
  // With 4 cells already held, an appended record whose first cell was 2 now starts at 6.
  const std::uint64_t cells_before = into.cells.size();
  for (const RecordBounds& r : next.records)
    into.records.push_back(
        {r.start + offset, r.end + offset, r.next + offset, r.first_cell + cells_before, r.cell_count});
  for (const split::Span& c : next.cells) into.cells.push_back({c.start + offset, c.end + offset});
}

OutputBounds follow_edits(const OutputBounds& bounds, std::span<const TextEdit> edits) {
  if (edits.empty()) return bounds;
  OutputBounds out;
  out.records.reserve(bounds.records.size());
  out.cells.reserve(bounds.cells.size());
  std::size_t e = 0;
  std::uint64_t delta = 0;  // modulo 2^64: never below zero for an offset of the text
  // Offsets come in ascending order, so one sweep over the edits serves them all.
  const auto move = [&](std::uint64_t offset) {
    // Edit [2, 5) of length 1 adds 1 - 3, which wraps, yet offset 10 still comes out as 8.
    for (; e < edits.size() && edits[e].end <= offset; ++e) delta += edits[e].length - (edits[e].end - edits[e].start);
    // An offset strictly inside an edit lands at the end of the new text: 4 in that edit becomes
    // 3.
    if (e < edits.size() && edits[e].start < offset) return edits[e].start + delta + edits[e].length;
    return offset + delta;
  };
  for (const RecordBounds& r : bounds.records) {
    const std::uint64_t start = move(r.start);
    // Removed whole: an edit that writes nothing over the record and its terminator.
    if (e < edits.size() && edits[e].length == 0 && edits[e].start <= r.start && edits[e].end >= r.next) continue;
    // Indexes are taken from the output, since cells of removed records are not copied.
    RecordBounds moved{start, 0, 0, out.cells.size(), r.cell_count};
    for (const split::Span& c : bounds.cells_of(r)) {
      const std::uint64_t cell_start = move(c.start);
      out.cells.push_back(split::Span{cell_start, move(c.end)});
    }
    moved.end = move(r.end);
    moved.next = move(r.next);
    out.records.push_back(moved);
  }
  return out;
}

}  // namespace velisk::engine
