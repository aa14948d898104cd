/*
 * Turns a stored result into the text to hand out, or into one reason for refusing it. Once no
 * decision is pending, one of three paths fills an optional text: the chosen columns, every column
 * of a table format, or a plain copy. An optional still empty at the end means that the cap was
 * passed.
 */
#include "core/export/format_result.h"

#include <numeric>
#include <vector>

#include "core/export/export_result.h"

namespace velisk::exports {

Result<std::string, FormatRefusal> format_result(const ResultText& result, ExportFormat format,
                                                 const std::optional<ExportChoice>& choice, std::size_t cap) {
  // Decisions come first, whatever the format, and for JSON too.
  switch (engine::pending_question(result.irregular, result.unrecognized)) {
    case engine::PendingQuestion::Irregular: return Err{FormatRefusal::irregularPending};
    case engine::PendingQuestion::Unrecognized: return Err{FormatRefusal::unrecognizedPending};
    case engine::PendingQuestion::None: break;
  }

  // Static, so that the reference below stays valid when the result has no kept cells.
  static const engine::OutputBounds kNone;
  const engine::OutputBounds& bounds = result.bounds != nullptr ? *result.bounds : kNone;
  std::optional<std::string> text;
  if (choice && result.output_split != nullptr) {
    text = export_result(result.text, *result.output_split, bounds, choice->columns, choice->header, format, cap);
  } else if (format != ExportFormat::csv) {
    if (result.output_split == nullptr) return Err{FormatRefusal::noColumns};
    // The names are padded to the widest data record: a 3-cell header over a 5-cell record gives
    // columns 0 to 4.
    const std::size_t count = result_column_names(result.text, *result.output_split, bounds).names.size();
    std::vector<std::uint64_t> every(count);
    std::iota(every.begin(), every.end(), std::uint64_t{0});
    text = export_result(result.text, *result.output_split, bounds, every, true, format, cap);
  } else if (result.text.size() <= cap) {
    text.emplace(result.text);
  }
  if (!text) return Err{FormatRefusal::tooBig};
  return std::move(*text);
}

}  // namespace velisk::exports
