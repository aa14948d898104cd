#pragma once
// A table seed of one repeated byte, for tests that only need seeds to differ.
#include "core/mapping/keyed_derivation.h"

namespace velisk::testing {

inline Seed seed_of(std::uint8_t b) {
  Seed s;
  s.fill(b);
  return s;
}

}  // namespace velisk::testing
