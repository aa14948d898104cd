/*
 * Reads the format and choice arguments of a command and formats a stored result with them. The
 * readers check raw JSON and give plain messages, which are tied to the argument's key on the way
 * out, while a refusal by the formatter becomes an error code for the page.
 */
#include "app/result_format.h"

#include "app/result_columns.h"
#include "core/export/format_result.h"

namespace velisk {
namespace {

// There is no default case, so a compiler can warn when a new refusal is not mapped here; the last
// return serves values outside the enumeration.
ErrorCode refusal_code(exports::FormatRefusal refusal) {
  switch (refusal) {
    case exports::FormatRefusal::irregularPending: return ErrorCode::irregularPending;
    case exports::FormatRefusal::unrecognizedPending: return ErrorCode::unrecognizedPending;
    case exports::FormatRefusal::noColumns: return ErrorCode::noColumns;
    case exports::FormatRefusal::tooBig: return ErrorCode::tooBig;
  }
  return ErrorCode::other;
}

// For "pdf" the message starts with "unknown variant `pdf`, expected one of" and goes on with the
// known names in backquotes, parted by commas.
std::string unknown_format(std::string_view found) {
  std::string m = "unknown variant `" + std::string(found) + "`, expected one of ";
  for (std::size_t i = 0; i < exports::kExportFormatNames.size(); ++i) {
    if (i != 0) m += ", ";
    m += "`" + std::string(exports::kExportFormatNames[i]) + "`";
  }
  return m;
}

// The position of the name in kExportFormatNames becomes the enumerator's value, so that list and
// ExportFormat must keep the same order. The match is exact, case included.
Result<ExportFormat, std::string> read_format_value(const nlohmann::json& v) {
  if (!v.is_string()) return Err{invalid_type(v, "a string")};
  const auto& s = v.get_ref<const std::string&>();
  for (std::size_t i = 0; i < exports::kExportFormatNames.size(); ++i)
    if (exports::kExportFormatNames[i] == s) return static_cast<ExportFormat>(i);
  return Err{unknown_format(s)};
}

// Takes 3 as column 3, refuses -2 as an invalid value and 1.5 as an invalid type. Whether the
// column exists is not checked here.
Result<std::uint64_t, std::string> read_column(const nlohmann::json& v) {
  // Tried first, as an unsigned value may be too large for the signed reads below.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // The reader keeps "-0" as a signed integer: it is column 0.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  if (v.is_number_integer())
    return Err{"invalid value: integer `" + std::to_string(v.get<std::int64_t>()) + "`, expected usize"};
  return Err{invalid_type(v, "usize")};
}

}  // namespace

Result<std::string, AppError> format_result(const StoredResult& result, ExportFormat format,
                                            const std::optional<ExportChoice>& choice) {
  // The view holds pointers into `result`, which must stay alive until the formatting is done; a
  // null split stands for a result without columns.
  const exports::ResultText view{result.text(), result.output_split ? &*result.output_split : nullptr,
                                 &result.text_bounds(), result.irregular_state, result.unrecognized_state};
  // In the output's own layout, a choice that keeps it whole is no choice,
  // which takes the text as it is. (The tables lay out every column either way.)
  auto text =
      exports::format_result(view, format, format == ExportFormat::csv ? effective_choice(result, choice) : choice);
  if (!text) return Err{AppError(refusal_code(text.error()))};
  return std::move(*text);
}

ArgResult<ExportFormat> read_export_format(const Args& args, std::string_view key) {
  return args.convert<ExportFormat>(key, read_format_value);
}

// Both members are looked up before either type is checked, so {"columns": 5} is refused for its
// missing `header`, not for the 5. Other members are ignored, and one bad column refuses the whole
// choice.
Result<std::optional<ExportChoice>, std::string> read_export_choice_value(const nlohmann::json& v) {
  // An empty optional is a success that means "no choice", distinct from the Err of a malformed
  // one.
  if (v.is_null()) return std::optional<ExportChoice>{};
  if (!v.is_object()) return Err{invalid_type(v, "struct ExportChoice")};
  const auto columns = v.find("columns");
  if (columns == v.end()) return Err{std::string("missing field `columns`")};
  const auto header = v.find("header");
  if (header == v.end()) return Err{std::string("missing field `header`")};
  if (!columns->is_array()) return Err{invalid_type(*columns, "a sequence")};
  ExportChoice choice;
  choice.columns.reserve(columns->size());
  for (const auto& c : *columns) {
    auto index = read_column(c);
    if (!index) return Err{std::move(index.error())};
    choice.columns.push_back(*index);
  }
  if (!header->is_boolean()) return Err{invalid_type(*header, "a boolean")};
  choice.header = header->get<bool>();
  return std::optional<ExportChoice>(std::move(choice));
}

ArgResult<std::optional<ExportChoice>> read_export_choice(const Args& args, std::string_view key) {
  const nlohmann::json& v = args.value_or_null(key);
  // An absent key arrives here as null, so both give no choice.
  auto choice = read_export_choice_value(v);
  if (!choice) return Err{args.error(key, choice.error())};
  return std::move(*choice);
}

}  // namespace velisk
