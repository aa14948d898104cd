#pragma once
// JSON texts written with ' for the quotation mark, for the JSON tests.
#include <string>
#include <string_view>

namespace velisk::json::testing {

inline std::string J(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\'') c = '"';
  }
  return out;
}

}  // namespace velisk::json::testing
