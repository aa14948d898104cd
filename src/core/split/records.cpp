#include "core/split/records.h"

#include <algorithm>

#include "core/split/delimited.h"

namespace velisk::split {

namespace {

// The separator of a joining split_shape; an empty one is read as the tab it stands for.
std::string joining_separator(const SplitShape& split_shape) {
  if (!joins_quoted_lines(split_shape)) return {};
  const std::string& s = std::get<Delimited>(split_shape).separator;
  return s.empty() ? std::string(1, '\t') : s;
}

}  // namespace

RecordReader::RecordReader(std::string_view text, const SplitShape& split_shape)
    : text_(text),
      cursor_(text),
      spec_(split_shape),
      join_(joins_quoted_lines(split_shape)),
      separator_(joining_separator(split_shape)) {}

bool RecordReader::fill(std::size_t k) {
  while (count_ <= k) {
    const auto line = lines::next_line(cursor_);
    if (!line) return false;
    ring_[(head_ + count_) % kRing] = Pending{*line, -1};
    ++count_;
  }
  return true;
}

SplitRecord RecordReader::take(std::size_t lines) {
  const lines::Line& first = ahead(0).line;
  const lines::Line& last = ahead(lines - 1).line;
  const SplitRecord r{text_.substr(first.start, last.start + last.content.size() - first.start), last.terminator,
                      line_no_ + 1};
  head_ = (head_ + lines) % kRing;
  count_ -= lines;
  line_no_ += lines;
  return r;
}

// Whether a line that follows an open quoted cell leaves the record closed at its end.
// The answer depends on the line alone: what came before is settled up to the line
// break (the open cell's content was read to its end, and a break is never a quote), and
// the rest of the cut cannot look past the line, which ends the candidate record. So it
// is worked out once per line, however many records try to take the line, and joining
// stays linear even when every line closes one quote and opens another.
bool RecordReader::closes_open_cell(std::string_view line) const {
  const std::size_t z = detail::find_closing_quote(line, 0);
  if (z == detail::kNoPos) return false;
  detail::NullSink sink;
  return !detail::run_delimited(line, separator_, true, 0, z + 1, sink);
}

std::size_t RecordReader::lines_to_join() {
  // Lines already found not to close are not looked at again by the records after this
  // one, so a run of lines that each try the next fifty costs one look per line.
  const std::uint64_t current = line_no_;  // 0-based number of the record's first line
  for (std::uint64_t j = std::max(probe_, current + 1); j <= current + kMaxJoinedLines; ++j) {
    const auto k = static_cast<std::size_t>(j - current);
    if (!fill(k)) {
      probe_ = j;
      return 0;
    }
    Pending& p = ahead(k);
    if (p.closes < 0) p.closes = closes_open_cell(p.line.content) ? 1 : 0;
    probe_ = j;
    if (p.closes != 0) return k;
  }
  probe_ = current + kMaxJoinedLines + 1;
  return 0;
}

std::optional<SplitRecord> RecordReader::next() {
  if (!fill(0)) return std::nullopt;
  const std::string_view first = ahead(0).line.content;
  // Only a line with a double quote can end inside a quoted cell.
  if (!join_ || detail::find_byte(first, 0, '"') == detail::kNoPos) return take(1);
  detail::NullSink sink;
  if (!detail::run_delimited(first, separator_, true, 0, detail::kNoPos, sink)) return take(1);
  return take(1 + lines_to_join());
}

std::optional<SplitRecord> RecordReader::next(LineSplit& cells) {
  if (!fill(0)) return std::nullopt;
  split_line(spec_, ahead(0).line.content, cells);
  if (!join_ || !cells.open_quote) return take(1);
  const std::size_t more = lines_to_join();
  const SplitRecord r = take(1 + more);
  if (more != 0) split_line(spec_, r.text, cells);
  return r;
}

void split_records(std::string_view text, const SplitShape& split_shape, std::vector<SplitRecord>& out) {
  out.clear();
  RecordReader reader(text, split_shape);
  while (auto r = reader.next()) out.push_back(*r);
}

bool split_records(std::string_view text, const SplitShape& split_shape, std::vector<SplitRecord>& out,
                   const std::function<bool(std::uint64_t)>& alive) {
  constexpr std::size_t kEvery = 4096;
  out.clear();
  RecordReader reader(text, split_shape);
  while (auto r = reader.next()) {
    out.push_back(*r);
    if (out.size() % kEvery == 0 && !alive(static_cast<std::uint64_t>(r->text.data() + r->text.size() - text.data())))
      return false;
  }
  return true;
}

}  // namespace velisk::split
