#include "core/export/output_records.h"

#include "core/split/trim.h"

namespace velisk::exports {

split::SplitSpec output_layout(const engine::OutputSplit& output_split) {
  auto resolved = split::resolve_separator(output_split.separator, output_split.split.quotes);
  if (!resolved) return split::Delimited{"\t", output_split.split.quotes};
  return std::move(*resolved);
}

OutputReader::OutputReader(std::string_view text, const engine::OutputSplit& output_split)
    : layout_(output_layout(output_split)),
      reader_(text, layout_),
      skip_(output_split.split.skip_lines),
      unquote_(split::joins_quoted_lines(layout_)),
      want_header_(output_split.split.has_header) {}

std::optional<split::SplitRecord> OutputReader::next() {
  auto record = reader_.next(cells_);
  if (!record) return std::nullopt;
  record_ = record->text;
  const std::uint64_t position = position_++;
  if (position < skip_) {
    role_ = RecordRole::Skipped;
  } else if (split::is_blank(record_)) {
    role_ = RecordRole::Blank;
  } else if (want_header_) {
    // The header is the first record after the skipped ones that is not blank.
    want_header_ = false;
    role_ = RecordRole::Header;
  } else {
    role_ = RecordRole::Data;
  }
  return record;
}

void OutputReader::cell(std::size_t k, split::CellText& out) const {
  const split::Span s = cells_.cells[k];
  split::cell_text(record_, s.start, s.end, unquote_, out);
}

}  // namespace velisk::exports
