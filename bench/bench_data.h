#pragma once
// Deterministic generated data, so every run of a benchmark measures the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::bench {

// A fixed linear congruential generator.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
};

// Appends min + (0..spread-1) characters drawn from `alphabet`.
inline void append_word(std::string& out, Lcg& rng, std::size_t min, std::size_t spread,
                        std::string_view alphabet) {
  const std::size_t n = min + rng.next() % spread;
  for (std::size_t i = 0; i < n; ++i) out.push_back(alphabet[rng.next() % alphabet.size()]);
}

}  // namespace velisk::bench
