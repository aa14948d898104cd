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
inline void append_word(std::string& out, Lcg& rng, std::size_t min, std::size_t spread, std::string_view alphabet) {
  const std::size_t n = min + rng.next() % spread;
  for (std::size_t i = 0; i < n; ++i) out.push_back(alphabet[rng.next() % alphabet.size()]);
}

// Calls on_line(line) for each line of `text`, without its line feed, as the
// free-text pass gets its records.
template <class OnLine>
void for_each_line(std::string_view text, OnLine&& on_line) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    on_line(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace velisk::bench
