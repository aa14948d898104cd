#pragma once
// How one record is cut into cells, and how a separator setting becomes that.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/config/settings.h"

namespace velisk::split {

// Cells separated by every occurrence of `separator` (never empty). With `quotes`, a cell
// that begins with a double quote may hold the separator and line breaks.
struct Delimited {
  std::string separator;
  bool quotes = false;
  bool operator==(const Delimited&) const = default;
};

// Cells separated by runs of spaces and tabs: a run with a tab, or of at least `min` bytes.
struct Spaces {
  std::uint64_t min = 1;
  bool operator==(const Spaces&) const = default;
};

// Cells cut at these character positions (strictly ascending, none 0).
struct Fixed {
  std::vector<std::uint64_t> positions;
  bool operator==(const Fixed&) const = default;
};

using SplitShape = std::variant<Delimited, Spaces, Fixed>;

// Nothing for the automatic separator; every delimited result carries `quotes`.
std::optional<SplitShape> resolve_separator(const config::Separator& separator, bool quotes);

// Whether records cut this way are joined over line breaks by an open quoted cell.
inline bool joins_quoted_lines(const SplitShape& split_shape) {
  const auto* d = std::get_if<Delimited>(&split_shape);
  return d != nullptr && d->quotes;
}

}  // namespace velisk::split
