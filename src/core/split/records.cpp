#include "core/split/records.h"

#include <cstring>

#include "core/split/delimited.h"

namespace velisk::split {

namespace {

// The separator of a joining spec; an empty one is read as the tab it stands for.
std::string joining_separator(const SplitSpec& spec) {
  if (!joins_quoted_lines(spec)) return {};
  const std::string& s = std::get<Delimited>(spec).separator;
  return s.empty() ? std::string(1, '\t') : s;
}

}  // namespace

RecordReader::RecordReader(std::string_view text, const SplitSpec& spec)
    : text_(text), cursor_(text), join_(joins_quoted_lines(spec)), separator_(joining_separator(spec)) {}

std::optional<SplitRecord> RecordReader::next() {
  const auto first = lines::next_line(cursor_);
  if (!first) return std::nullopt;
  const std::uint64_t line_no = ++line_no_;
  const SplitRecord alone{first->content, first->terminator, line_no};
  // Only a line with a double quote can end inside a quoted cell.
  if (!join_ || std::memchr(first->content.data(), '"', first->content.size()) == nullptr) return alone;

  detail::NullSink sink;
  if (!detail::run_delimited(first->content, separator_, true, 0, detail::kNoPos, sink)) return alone;

  // The record ends inside a quoted cell. Each following line extends the candidate; the
  // cutter resumes where it stopped instead of re-reading the candidate from its start,
  // which is the same result because everything before that point is settled: the open
  // cell's content was read up to the candidate's end, and a line break never is a quote.
  const lines::LineCursor saved = cursor_;
  const std::size_t begin = first->start;
  std::size_t scanned = first->content.size();  // relative to `begin`
  for (std::uint64_t k = 1; k <= kMaxJoinedLines; ++k) {
    const auto next = lines::next_line(cursor_);
    if (!next) break;
    const std::size_t stop = next->start + next->content.size();
    const std::string_view candidate = text_.substr(begin, stop - begin);
    const std::size_t z = detail::find_closing_quote(candidate, scanned);
    scanned = candidate.size();
    if (z == detail::kNoPos) continue;
    if (!detail::run_delimited(candidate, separator_, true, 0, z + 1, sink)) {
      line_no_ += k;
      return SplitRecord{candidate, next->terminator, line_no};
    }
  }
  cursor_ = saved;
  return alone;
}

void split_records(std::string_view text, const SplitSpec& spec, std::vector<SplitRecord>& out) {
  out.clear();
  RecordReader reader(text, spec);
  while (auto r = reader.next()) out.push_back(*r);
}

}  // namespace velisk::split
