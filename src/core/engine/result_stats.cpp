#include "core/engine/result_stats.h"

#include <utility>

#include "core/config/settings_write.h"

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

void write_result_stats_object(std::string& out, const ResultStats& s) {
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("records"), s.records);
  json::write_u64(obj.key("cellsReplaced"), s.cells_replaced);
  json::write_u64(obj.key("cellsUnrecognized"), s.cells_unrecognized);
  json::write_u64(obj.key("cellsCleared"), s.cells_cleared);
  json::write_u64(obj.key("columnsDeleted"), s.columns_deleted);
  json::write_u64(obj.key("wordsReplaced"), s.words_replaced);
  json::write_u64(obj.key("globalReplaced"), s.global_replaced);
  json::write_u64(obj.key("patternsReplaced"), s.patterns_replaced);
  config::write_number_list_field(obj, "overflowLines", s.overflow_lines);
  json::write_u64(obj.key("overflowCount"), s.overflow_count);
  json::write_u64(obj.key("newEntries"), s.new_entries);
  json::write_u64(obj.key("irregularCount"), s.irregular_count);
  config::write_number_list_field(obj, "irregularLines", s.irregular_lines);
  config::write_number_list_field(obj, "unrecognizedLines", s.unrecognized_lines);
  obj.end();
}

void write_result_stats(json::ObjectWriter& reply, const ResultStats& stats) {
  write_result_stats_object(reply.key("stats"), stats);
}

}  // namespace velisk::engine
