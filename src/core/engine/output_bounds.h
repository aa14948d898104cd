#pragma once
// The records of an output that a re-split with the output's layout would
// not cut into the cells the run wrote: a replacement holding the separator
// where quotes cannot protect it, a run of blanks in a space-aligned text, a
// line break, a fixed-width field that overflowed. The run keeps their cells,
// so that the columns of the output stay those of its source. Normal data
// keeps none.
#include <cstdint>
#include <span>
#include <vector>

#include "core/split/split_line.h"

namespace velisk::engine {

struct RecordBounds {
  std::uint64_t start = 0;  // the record's text in the output, its terminator excluded
  std::uint64_t end = 0;
  std::uint64_t next = 0;        // after its terminator: where the next record starts
  std::uint64_t first_cell = 0;  // its cells in OutputBounds::cells
  std::uint64_t cell_count = 0;
  bool operator==(const RecordBounds&) const = default;
};

struct OutputBounds {
  std::vector<RecordBounds> records;  // ascending and apart
  std::vector<split::Span> cells;     // output offsets, in record order
  bool empty() const { return records.empty(); }
  std::span<const split::Span> cells_of(const RecordBounds& r) const {
    return std::span<const split::Span>(cells).subspan(static_cast<std::size_t>(r.first_cell),
                                                       static_cast<std::size_t>(r.cell_count));
  }
  bool operator==(const OutputBounds&) const = default;
};

// Appends a record after the last one kept; `cells` are offsets relative to
// `start`, in order.
void keep_record_bounds(OutputBounds& bounds, std::uint64_t start, std::uint64_t end, std::uint64_t next,
                        std::span<const split::Span> cells);

// Appends the bounds of the output that follows, at `offset`, those of `into`.
void append_bounds(OutputBounds& into, const OutputBounds& next, std::uint64_t offset);

// A change made to a text when it is rebuilt: [start, end) of the old text
// becomes `length` bytes.
struct TextEdit {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t length = 0;
};

// The bounds of the text rebuilt with `edits` (ascending and apart): a record
// that an empty edit covers whole, its terminator included, is gone; every
// other offset moves by the length changes of the edits before it, so an edit
// inside a cell widens or narrows it.
OutputBounds follow_edits(const OutputBounds& bounds, std::span<const TextEdit> edits);

}  // namespace velisk::engine
