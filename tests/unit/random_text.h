#pragma once
// Random texts glued together from pieces that matter to a matcher, for the
// tests that hold a scan against a plain reference.
#include <random>
#include <string>
#include <vector>

namespace velisk::testing {

// From `min` to `min + spread - 1` pieces, each drawn from `pieces`.
inline std::string random_text(std::mt19937& rng, const std::vector<std::string>& pieces, unsigned min,
                               unsigned spread) {
  std::string s;
  const unsigned n = min + static_cast<unsigned>(rng() % spread);
  for (unsigned i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
  return s;
}

}  // namespace velisk::testing
