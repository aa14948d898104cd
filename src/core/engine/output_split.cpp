/*
 * Works out how a run's output is cut into columns, given the separator used on the source and the
 * columns that were deleted. The deleted list must be sorted, because it is looked up by binary
 * search.
 */
#include "core/engine/output_split.h"

#include <algorithm>
#include <utility>

#include "core/engine/replace_value.h"

namespace velisk::engine {

std::vector<std::uint64_t> deleted_columns(std::span<const config::ColumnRule> rules) {
  static const config::Mode kDelete = config::ModeDelete{};
  std::vector<std::uint64_t> out;
  for (const config::ColumnRule& rule : rules)
    if (mode_eq(rule.mode, kDelete)) out.push_back(rule.index);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

split::SplitShape output_layout(const OutputSplit& output_split) {
  auto resolved = split::resolve_separator(output_split.separator, output_split.split.quotes);
  if (!resolved) return split::Delimited{"\t", output_split.split.quotes};
  return std::move(*resolved);
}

OutputSplit adapt_split_to_output(config::Separator separator, const config::SplitConfig& split,
                                  std::span<const std::uint64_t> deleted) {
  auto* fixed = std::get_if<config::SepFixed>(&separator);
  if (fixed != nullptr && !deleted.empty()) {
    // Once zeros and duplicates are gone and a single 0 leads, column k spans bounds[k] to
    // bounds[k + 1].
    std::vector<std::uint64_t> bounds = fixed->positions;
    std::erase(bounds, std::uint64_t{0});
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    bounds.insert(bounds.begin(), 0);
    std::vector<std::uint64_t> positions;
    std::uint64_t sum = 0;
    // Positions 5, 8, 12 with column 1 deleted keep widths 5 and 4, giving 5, 9. The last column
    // has no pair here, so its index is never tested.
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      if (std::binary_search(deleted.begin(), deleted.end(), k)) continue;
      sum += bounds[k + 1] - bounds[k];
      positions.push_back(sum);
    }
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    fixed->positions = std::move(positions);
  }
  return OutputSplit{std::move(separator), split};
}

}  // namespace velisk::engine
