#pragma once
// How a text result's output splits into records and columns again, which
// the output commands need to show, format and decide on it.
#include <cstdint>
#include <span>
#include <vector>

#include "core/config/settings.h"
#include "core/split/split_shape.h"

namespace velisk::engine {

struct OutputSplit {
  // The separator found or confirmed on the source text (for fixed positions
  // with deleted columns, the positions of the narrower output).
  config::Separator separator{};
  // The run's split settings as the page sent them (the separator there may
  // still be auto): hasHeader, skipLines and quotes are read from here.
  config::SplitConfig split{};
  bool operator==(const OutputSplit&) const = default;
};

// How the output is cut into cells; an automatic separator reads as a tab.
split::SplitShape output_layout(const OutputSplit& output_split);

// The columns of the rules whose mode is delete, ascending, each once.
std::vector<std::uint64_t> deleted_columns(std::span<const config::ColumnRule> rules);

// The output split of a text run. `separator` is the one in effect on the
// source; `deleted` ascending. Fixed positions lose the widths of the deleted
// columns; the last column has no right bound, so deleting it moves nothing.
OutputSplit adapt_split_to_output(config::Separator separator, const config::SplitConfig& split,
                                  std::span<const std::uint64_t> deleted);

}  // namespace velisk::engine
