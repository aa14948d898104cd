#pragma once
// A result's output read again as records, one at a time, each with its cells
// and the part it plays: a title line before the skip count, a blank line, the
// header or a data record. The records whose cells the run kept are read from
// those bounds; the others are cut with the output's layout. Nothing is
// copied: records and cells are spans into the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/engine/output_bounds.h"
#include "core/engine/output_split.h"
#include "core/split/cell_text.h"
#include "core/split/records.h"
#include "core/split/split_line.h"
#include "core/split/split_shape.h"

namespace velisk::exports {

enum class RecordRole : std::uint8_t { Skipped, Blank, Header, Data };

using engine::output_layout;

class OutputReader {
 public:
  // `text`, `bounds` (those of `text`) must outlive the reader.
  OutputReader(std::string_view text, const engine::OutputSplit& output_split, const engine::OutputBounds& bounds);
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;

  // The next record, its cells and its role; nothing at the end of the text.
  std::optional<split::SplitRecord> next();
  RecordRole role() const { return role_; }
  const split::LineSplit& cells() const { return cells_; }
  bool fixed() const { return std::holds_alternative<split::Fixed>(layout_); }

  // The text of cell `k` of the current record: trimmed, and unquoted when the
  // output is delimited with quotes on. `k` must be below cells().cells.size().
  void cell(std::size_t k, split::CellText& out) const;

 private:
  std::optional<split::SplitRecord> next_record();
  split::SplitRecord kept_record(const engine::RecordBounds& kept);

  std::string_view text_;
  split::SplitShape layout_;
  const engine::OutputBounds& bounds_;
  std::size_t kept_ = 0;                       // the next record of bounds_
  std::optional<split::RecordReader> reader_;  // started again after a kept record that it cuts otherwise
  std::uint64_t at_ = 0;                       // where the next record starts
  split::LineSplit cells_;
  std::string_view record_;
  std::uint64_t position_ = 0;  // of the next record
  std::uint64_t skip_ = 0;
  bool unquote_ = false;
  bool want_header_ = false;  // the header is still to be found
  RecordRole role_ = RecordRole::Data;
};

}  // namespace velisk::exports
