#pragma once
// A result's output in one of the three formats, for a choice of columns, and
// the column names that the page offers for that choice.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/output_bounds.h"
#include "core/engine/output_split.h"
#include "core/export/export_format.h"

namespace velisk::exports {

// `columns` in any order, repeats allowed; an index beyond a record's cells
// finds nothing there. `bounds` are the kept cells of `text` (none: every
// record is cut with the layout). False when the output would pass `cap`
// bytes: the building stops as soon as it does, so a refused text is never
// built whole. `out` is cleared first and keeps its capacity.
bool export_result(std::string& out, std::string_view text, const engine::OutputSplit& output_split,
                   const engine::OutputBounds& bounds, std::span<const std::uint64_t> columns, bool header,
                   ExportFormat format, std::size_t cap);

inline std::optional<std::string> export_result(std::string_view text, const engine::OutputSplit& output_split,
                                                const engine::OutputBounds& bounds,
                                                std::span<const std::uint64_t> columns, bool header,
                                                ExportFormat format, std::size_t cap) {
  std::string out;
  if (!export_result(out, text, output_split, bounds, columns, header, format, cap)) return std::nullopt;
  return out;
}

inline std::string export_result(std::string_view text, const engine::OutputSplit& output_split,
                                 const engine::OutputBounds& bounds, std::span<const std::uint64_t> columns,
                                 bool header, ExportFormat format) {
  std::string out;
  // Without a cap the building never stops short.
  (void)export_result(out, text, output_split, bounds, columns, header, format,
                      std::numeric_limits<std::size_t>::max());
  return out;
}

struct ColumnNames {
  // As many as the widest data record or the header has cells: the header's
  // cells, then empty names. No name is made up here; the page labels an
  // empty one itself.
  std::vector<std::string> names;
  bool has_header = false;
  bool operator==(const ColumnNames&) const = default;
};

ColumnNames result_column_names(std::string_view text, const engine::OutputSplit& output_split,
                                const engine::OutputBounds& bounds);

}  // namespace velisk::exports
