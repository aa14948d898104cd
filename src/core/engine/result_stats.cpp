/*
 * Gathers the counts and open questions of a run. Each add function raises an exact count and
 * passes the line number through one capped list helper, so a count can exceed its list's length.
 * append_stats joins the results of two consecutive stretches of output, moving byte offsets but
 * not line numbers.
 */
#include "core/engine/result_stats.h"

#include <utility>

namespace velisk::engine {

void add_reported_line(std::vector<std::uint64_t>& lines, std::uint64_t line) {
  if (lines.size() >= kMaxReportedLines) return;
  // Only the last entry is compared: 7, 7, 9 lists 7, 9, while 7, 9, 7 lists all three.
  if (!lines.empty() && lines.back() == line) return;
  lines.push_back(line);
}

void add_irregular_record(ResultStats& stats, std::uint64_t line, IrregularSpan span) {
  ++stats.irregular_count;
  add_reported_line(stats.irregular_lines, line);
  stats.irregular_spans.push_back(span);
}

void add_overflow(ResultStats& stats, std::uint64_t line) {
  ++stats.overflow_count;
  add_reported_line(stats.overflow_lines, line);
}

void add_unrecognized_cell(ResultStats& stats, std::uint64_t line, UnrecognizedCell cell) {
  ++stats.cells_unrecognized;
  add_reported_line(stats.unrecognized_lines, line);
  stats.unrecognized_cells.push_back(std::move(cell));
}

void append_stats(ResultStats& into, ResultStats&& next, std::uint64_t offset) {
  into.records += next.records;
  into.cells_replaced += next.cells_replaced;
  into.cells_unrecognized += next.cells_unrecognized;
  into.cells_cleared += next.cells_cleared;
  into.columns_deleted += next.columns_deleted;
  into.words_replaced += next.words_replaced;
  into.global_replaced += next.global_replaced;
  into.patterns_replaced += next.patterns_replaced;
  into.overflow_count += next.overflow_count;
  into.new_entries += next.new_entries;
  into.irregular_count += next.irregular_count;
  into.out_of_step_restarts += next.out_of_step_restarts;
  // Going through the helper keeps the cap and drops a line repeated at the join. The numbers are
  // taken as they are, so `next` must already count lines on the same scale as `into`.
  for (std::uint64_t line : next.overflow_lines) add_reported_line(into.overflow_lines, line);
  for (std::uint64_t line : next.irregular_lines) add_reported_line(into.irregular_lines, line);
  for (std::uint64_t line : next.unrecognized_lines) add_reported_line(into.unrecognized_lines, line);
  into.irregular_spans.reserve(into.irregular_spans.size() + next.irregular_spans.size());
  for (const IrregularSpan& s : next.irregular_spans)
    into.irregular_spans.push_back({s.start + offset, s.end + offset});
  into.unrecognized_cells.reserve(into.unrecognized_cells.size() + next.unrecognized_cells.size());
  for (UnrecognizedCell& c : next.unrecognized_cells) {
    // The cells are shifted in place and then moved out, so `next` is spent afterwards.
    c.start += offset;
    c.end += offset;
    into.unrecognized_cells.push_back(std::move(c));
  }
}

}  // namespace velisk::engine
