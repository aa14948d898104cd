/*
 * Turns a configured separator into the shape that the cutters work from. resolve_separator visits
 * the variant with a Resolver, which carries the quotes flag into the delimited shapes; spaces and
 * fixed positions do not use it. SepAuto is the one choice that names no shape and gives nullopt.
 */
#include "core/split/split_shape.h"

#include <algorithm>

namespace velisk::split {

namespace {

struct Resolver {
  bool quotes;

  std::optional<SplitShape> operator()(const config::SepAuto&) const { return std::nullopt; }
  std::optional<SplitShape> operator()(const config::SepTab&) const { return Delimited{"\t", quotes}; }
  std::optional<SplitShape> operator()(const config::SepSemicolon&) const { return Delimited{";", quotes}; }
  std::optional<SplitShape> operator()(const config::SepComma&) const { return Delimited{",", quotes}; }
  std::optional<SplitShape> operator()(const config::SepPipe&) const { return Delimited{"|", quotes}; }
  std::optional<SplitShape> operator()(const config::SepSpaces& s) const { return Spaces{s.min == 0 ? 1 : s.min}; }
  std::optional<SplitShape> operator()(const config::SepCustom& s) const {
    // Kept as typed, spaces included; an empty text would match everywhere.
    return Delimited{s.value.empty() ? std::string("\t") : s.value, quotes};
  }
  // Positions 8, 0, 3, 8 become 3, 8. The sort must come before unique, which drops only adjacent
  // duplicates, and run_fixed skips a position that is not beyond the last one.
  std::optional<SplitShape> operator()(const config::SepFixed& s) const {
    Fixed f;
    f.positions.reserve(s.positions.size());
    for (const auto p : s.positions) {
      if (p != 0) f.positions.push_back(p);
    }
    std::sort(f.positions.begin(), f.positions.end());
    f.positions.erase(std::unique(f.positions.begin(), f.positions.end()), f.positions.end());
    return f;
  }
};

}  // namespace

std::optional<SplitShape> resolve_separator(const config::Separator& separator, bool quotes) {
  return std::visit(Resolver{quotes}, separator);
}

}  // namespace velisk::split
