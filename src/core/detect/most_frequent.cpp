#include <algorithm>
#include <array>

#include "core/detect/detect.h"

namespace velisk::detect {

Frequency most_frequent(std::span<const std::uint64_t> counts) {
  // Field counts are nearly always small: those are tallied in a table, the rare large
  // ones sorted.
  constexpr std::size_t kSmall = 256;
  std::array<std::uint64_t, kSmall> tally{};
  std::vector<std::uint64_t> large;
  for (const auto c : counts) {
    if (c < kSmall) {
      ++tally[c];
    } else {
      large.push_back(c);
    }
  }
  Frequency best;
  auto consider = [&best](std::uint64_t value, std::uint64_t freq) {
    if (freq == 0) return;
    if (freq > best.frequency || (freq == best.frequency && value > best.value)) best = {value, freq};
  };
  for (std::size_t v = 0; v < kSmall; ++v) consider(v, tally[v]);
  std::sort(large.begin(), large.end());
  for (std::size_t i = 0; i < large.size();) {
    std::size_t j = i;
    while (j < large.size() && large[j] == large[i]) ++j;
    consider(large[i], j - i);
    i = j;
  }
  return best;
}

}  // namespace velisk::detect
