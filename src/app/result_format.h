#pragma once
// The export formats as the output commands use them: a stored result
// formatted for the page or the clipboard, and the `format` and `choice`
// arguments of a command.
#include <optional>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "app/args.h"
#include "app/stored_result.h"
#include "core/export/export_format.h"
#include "core/result.h"

namespace velisk {

using exports::ExportChoice;
using exports::ExportFormat;

// Refuses irregularPending, unrecognizedPending, noColumns, then tooBig (over
// 31,457,280 bytes); the record is only read.
Result<std::string, AppError> format_result(const StoredResult& result, ExportFormat format,
                                            const std::optional<ExportChoice>& choice);

// "csv", "excel" or "markdown"; anything else, or nothing, is refused.
ArgResult<ExportFormat> read_export_format(const Args& args, std::string_view key);
// Absent or null: no choice. Else {columns: [non-negative integers], header: bool}.
ArgResult<std::optional<ExportChoice>> read_export_choice(const Args& args, std::string_view key);
// One element of such an argument (a list of choices): null or a choice.
Result<std::optional<ExportChoice>, std::string> read_export_choice_value(const nlohmann::json& value);

}  // namespace velisk
