#pragma once
// The columns of a stored result as the output commands use them: the names
// the page offers for a choice, and whether a choice keeps the text whole.
#include <optional>

#include "app/stored_result.h"
#include "core/export/export_format.h"

namespace velisk {

// The names of the output as the run made it, whatever was decided since;
// found once per record. None for a result without columns (no output_split).
exports::ColumnNames output_column_names(const StoredResult& result);

// The names of the text the result hands out: the one a decision rebuilt
// (irregular lines removed take their extra columns along), else the output.
// None for a result without columns.
exports::ColumnNames text_column_names(const StoredResult& result);

// Whether `choice`, written in the output's own layout, gives the result's
// text unchanged: it holds every column of the widest record (in any order,
// repeats allowed) and keeps the header line when the text has one. False for
// a result without columns.
bool keeps_whole_text(const StoredResult& result, const exports::ExportChoice& choice);

// The choice a command acts on: none in place of one that keeps the text
// whole, so that the text is written as it is, without being cut and copied.
std::optional<exports::ExportChoice> effective_choice(const StoredResult& result,
                                                      const std::optional<exports::ExportChoice>& choice);

}  // namespace velisk
