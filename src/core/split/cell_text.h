#pragma once
// The value of one cell: trimmed of White_Space and, when quoted, unquoted.
#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::split {

struct CellText {
  std::string text;         // the value (see cell_value)
  std::string_view value;   // the value: in the record, or in text
  std::uint64_t start = 0;  // span of the trimmed cell in the record, quotes included
  std::uint64_t end = 0;
  bool quoted = false;  // the value was taken from inside a pair of double quotes
};

// For a cell span [start, end) that split_line gave for `record`. Fills `out`, reusing its
// text's capacity.
void cell_text(std::string_view record, std::uint64_t start, std::uint64_t end, bool quotes, CellText& out);

// The same, reading the value in place where nothing is undone in it:
// `out.value` views the record, or `out.text` once doubled quotes are undone.
// A pass reads millions of cells that need no copy.
void cell_value(std::string_view record, std::uint64_t start, std::uint64_t end, bool quotes, CellText& out);

inline CellText cell_text(std::string_view record, std::uint64_t start, std::uint64_t end, bool quotes) {
  CellText out;
  cell_text(record, start, end, quotes, out);
  return out;
}

}  // namespace velisk::split
