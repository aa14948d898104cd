#pragma once
// A result's text as the copy and display commands hand it out: in a format,
// for a choice of columns or for all of them, refused while a decision is
// pending or when it would be too big to hand out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/output_bounds.h"
#include "core/engine/output_split.h"
#include "core/engine/result_parts.h"
#include "core/export/export_format.h"
#include "core/result.h"

namespace velisk::exports {

// In the order they are checked.
enum class FormatRefusal : std::uint8_t { irregularPending, unrecognizedPending, noColumns, tooBig };

// What formatting reads of a stored result.
struct ResultText {
  std::string_view text;                              // the resolved text when there is one, else the output
  const engine::OutputSplit* output_split = nullptr;  // none for a JSON result
  const engine::OutputBounds* bounds = nullptr;       // the kept cells of `text`, if any
  engine::ResolutionState irregular = engine::ResolutionState::None;
  engine::ResolutionState unrecognized = engine::ResolutionState::None;
};

// csv without a choice, and every format of a JSON result that has no
// columns to choose from (csv only; the others are `noColumns`), give the text
// as it is. Without a choice, excel and markdown take every column and the
// header. A text longer than `cap` is `tooBig`, found while it is built.
Result<std::string, FormatRefusal> format_result(const ResultText& result, ExportFormat format,
                                                 const std::optional<ExportChoice>& choice,
                                                 std::size_t cap = kHandOutLimit);

}  // namespace velisk::exports
