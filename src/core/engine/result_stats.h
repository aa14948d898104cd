#pragma once
// The counts of one run, gathered by the passes and sent back to the page
// under "stats" in the reply (app/replies/result_stats_json). The two lists at
// the end are not sent: the run moves them into the stored result before it
// answers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/engine/result_parts.h"

namespace velisk::engine {

// Every list of line numbers keeps at most this many.
inline constexpr std::size_t kMaxReportedLines = 50;

// Members in the order of the reply's object.
struct ResultStats {
  std::uint64_t records = 0;             // data records (text) or scalar values (JSON)
  std::uint64_t cells_replaced = 0;      // values a column or JSON rule replaced
  std::uint64_t cells_unrecognized = 0;  // fake-address values in which no address was found
  std::uint64_t cells_cleared = 0;
  std::uint64_t columns_deleted = 0;
  std::uint64_t words_replaced = 0;
  std::uint64_t global_replaced = 0;
  std::uint64_t patterns_replaced = 0;
  std::vector<std::uint64_t> overflow_lines;  // fixed-width records whose replacement did not fit
  std::uint64_t overflow_count = 0;
  std::uint64_t new_entries = 0;
  std::uint64_t irregular_count = 0;
  std::vector<std::uint64_t> irregular_lines;
  std::vector<std::uint64_t> unrecognized_lines;
  // Runs on threads that fell out of step and were done again on one (see
  // anonymize_command.h): sent only when there was one.
  std::uint64_t out_of_step_restarts = 0;

  std::vector<IrregularSpan> irregular_spans;
  std::vector<UnrecognizedCell> unrecognized_cells;

  bool operator==(const ResultStats&) const = default;
};

// Adds a 1-based line number to one of the lists: nothing once the list holds
// kMaxReportedLines, nor when the number equals the last one listed.
void add_reported_line(std::vector<std::uint64_t>& lines, std::uint64_t line);

// One irregular record: counted, its line listed, its output span kept.
void add_irregular_record(ResultStats& stats, std::uint64_t line, IrregularSpan span);
// One fixed-width replacement wider than its column.
void add_overflow(ResultStats& stats, std::uint64_t line);
// One unrecognised value: counted, its line listed, the cell kept.
void add_unrecognized_cell(ResultStats& stats, std::uint64_t line, UnrecognizedCell cell);

// Adds the statistics of the output that follows, at `offset`, those of `into`:
// as if one pass had gone through both.
void append_stats(ResultStats& into, ResultStats&& next, std::uint64_t offset);

}  // namespace velisk::engine
