#include "core/engine/result_stats.h"

#include <utility>

namespace velisk::engine {

void add_reported_line(std::vector<std::uint64_t>& lines, std::uint64_t line) {
  if (lines.size() >= kMaxReportedLines) return;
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

}  // namespace velisk::engine
