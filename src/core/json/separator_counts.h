#pragma once
// A count of the bytes that bound a JSON text's lists, strings included:
// every scalar follows a "[", a "," or a ":", every key (and member) a ":",
// and every object opens with a "{". Room reserved from it is never short.
#include <cstddef>
#include <string_view>

namespace velisk::json {

struct SeparatorCounts {
  std::size_t colons = 0;
  std::size_t openers = 0;  // ":", "," and "["
  std::size_t braces = 0;   // "{"
};

SeparatorCounts count_separators(std::string_view text);

}  // namespace velisk::json
