#pragma once
// Byte strings written as lists of byte values, for the encoding tests.
#include <initializer_list>
#include <string>

namespace velisk::text::testing {

inline std::string bytes_of(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace velisk::text::testing
