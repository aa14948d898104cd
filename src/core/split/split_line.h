#pragma once
// Cutting one record into cell spans and separator spans.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/split/split_shape.h"

namespace velisk::split {

// Half-open byte span of a record text.
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const Span&) const = default;
};

struct LineSplit {
  std::vector<Span> cells;       // never empty: an empty record has one empty cell
  std::vector<Span> separators;  // one fewer than cells
  bool open_quote = false;       // ended inside a quoted cell (delimited with quotes only)
};

// Fills `out`, reusing its lists, so a loop over records allocates only while they grow.
void split_line(const SplitShape& split_shape, std::string_view record, LineSplit& out);

inline LineSplit split_line(const SplitShape& split_shape, std::string_view record) {
  LineSplit out;
  split_line(split_shape, record, out);
  return out;
}

// split_line keeping only the first `keep` cells and the separators between them, for
// callers that show a few cells of a record that may have millions. Returns the record's
// number of fields, as count_fields does.
std::uint64_t split_line_head(const SplitShape& split_shape, std::string_view record, std::size_t keep, LineSplit& out);

// The number of fields of a record, i.e. the number of cells split_line gives, without lists.
std::uint64_t count_fields(const SplitShape& split_shape, std::string_view record);

// Whether split_line reports open_quote for this record.
bool ends_in_open_quote(const SplitShape& split_shape, std::string_view record);

}  // namespace velisk::split
