#pragma once
// What every fuzz target shares: the input as text, and a check that stops the
// run (a finding for libFuzzer) when an invariant fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace velisk::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Takes the first byte off the input, for targets that pick options with it.
inline std::uint8_t take_byte(std::string_view& text) {
  if (text.empty()) return 0;
  const auto b = static_cast<std::uint8_t>(text.front());
  text.remove_prefix(1);
  return b;
}

}  // namespace velisk::fuzz
