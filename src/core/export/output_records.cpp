/*
 * Walks an output text record by record and gives each its cells and its role. next() takes a
 * record from next_record(), which uses the kept bounds when one starts at the current offset and
 * the layout's cut otherwise, then derives the role from position, blankness and whether the
 * header is still wanted. Both sources fill the same cells_, which cell() reads against record_,
 * so cells and role hold only until the following next().
 */
#include "core/export/output_records.h"

#include "core/split/trim.h"

namespace velisk::exports {

namespace {

// The offset after a record's terminator, which follows its text.
std::uint64_t end_of(std::string_view text, const split::SplitRecord& r) {
  // The pointer difference is an offset only because r.text is a view into `text`.
  return static_cast<std::uint64_t>(r.text.data() - text.data()) + r.text.size() + r.terminator.size();
}

}  // namespace

OutputReader::OutputReader(std::string_view text, const engine::OutputSplit& output_split,
                           const engine::OutputBounds& bounds)
    : text_(text),
      layout_(output_layout(output_split)),
      bounds_(bounds),
      skip_(output_split.split.skip_lines),
      unquote_(split::joins_quoted_lines(layout_)),
      want_header_(output_split.split.has_header) {}

split::SplitRecord OutputReader::kept_record(const engine::RecordBounds& kept) {
  cells_.cells.clear();
  cells_.separators.clear();
  cells_.open_quote = false;
  const auto cells = bounds_.cells_of(kept);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // Kept bounds count from the start of the text, cells from that of their record: with the
    // record at 100, a cell at 104 to 107 becomes 4 to 7.
    cells_.cells.push_back(split::Span{cells[k].start - kept.start, cells[k].end - kept.start});
    if (k > 0) cells_.separators.push_back(split::Span{cells[k - 1].end - kept.start, cells[k].start - kept.start});
  }
  const auto size = [](std::uint64_t a, std::uint64_t b) { return static_cast<std::size_t>(b - a); };
  return split::SplitRecord{text_.substr(static_cast<std::size_t>(kept.start), size(kept.start, kept.end)),
                            text_.substr(static_cast<std::size_t>(kept.end), size(kept.end, kept.next)), 0};
}

std::optional<split::SplitRecord> OutputReader::next_record() {
  if (!reader_) reader_.emplace(text_.substr(static_cast<std::size_t>(at_)), layout_);
  // Kept records must be in text order, each at a record start: kept_ moves on only when one
  // matches.
  if (kept_ < bounds_.records.size() && bounds_.records[kept_].start == at_) {
    const engine::RecordBounds& kept = bounds_.records[kept_++];
    // The layout's own cut of the same place: when it ends elsewhere, the
    // cut goes on from the kept record's end.
    const auto cut = reader_->next();
    // A cut that ends at the same offset leaves the reader in step; any other is dropped, and the
    // next call starts a new one at at_.
    if (!cut || end_of(text_, *cut) != kept.next) reader_.reset();
    at_ = kept.next;
    return kept_record(kept);
  }
  auto record = reader_->next(cells_);
  if (record) at_ = end_of(text_, *record);
  return record;
}

std::optional<split::SplitRecord> OutputReader::next() {
  auto record = next_record();
  if (!record) return std::nullopt;
  record_ = record->text;
  const std::uint64_t position = position_++;
  // Blank records count towards the skip too: with skip_ at 2, positions 0 and 1 are skipped
  // whatever they hold.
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
