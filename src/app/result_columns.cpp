/*
 * Works out the column names of a stored result and whether a choice of columns would change its
 * text at all. A choice that changes nothing is replaced by none, which lets callers take the text
 * as it stands.
 */
#include "app/result_columns.h"

#include <vector>

namespace velisk {

exports::ColumnNames output_column_names(const StoredResult& result) {
  if (!result.output_split) return {};
  return result.output_columns.get(
      [&] { return exports::result_column_names(result.output, *result.output_split, result.output_bounds); });
}

// Names of a rebuilt text are worked out at each call; only those of the run's own output go
// through the record's output_columns.
exports::ColumnNames text_column_names(const StoredResult& result) {
  if (!result.output_split) return {};
  return result.resolved ? exports::result_column_names(*result.resolved, *result.output_split, result.resolved_bounds)
                         : output_column_names(result);
}

bool keeps_whole_text(const StoredResult& result, const exports::ExportChoice& choice) {
  if (!result.output_split) return false;
  // A decision may have removed lines or rewritten cells: the text that is
  // written is the one to measure then.
  const exports::ColumnNames names = text_column_names(result);
  if (names.has_header && !choice.header) return false;
  // With three columns, the choice 2, 0, 0, 1 marks them all and keeps the text whole, while 0, 2
  // leaves column 1 unmarked and does not. An index past the last column is ignored, and it is
  // compared in 64 bits before it is narrowed.
  std::vector<bool> chosen(names.names.size(), false);
  for (const std::uint64_t c : choice.columns)
    if (c < chosen.size()) chosen[static_cast<std::size_t>(c)] = true;
  for (const bool on : chosen)
    if (!on) return false;
  return true;
}

std::optional<exports::ExportChoice> effective_choice(const StoredResult& result,
                                                      const std::optional<exports::ExportChoice>& choice) {
  if (choice && keeps_whole_text(result, *choice)) return std::nullopt;
  return choice;
}

}  // namespace velisk
