#include "core/json/separator_counts.h"

#include <cstdint>

#include "core/text/byte_words.h"

namespace velisk::json {
namespace {

constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;

// 1 in every byte of `w` equal to `b`, 0 in the others: exact, since no
// byte's sum carries into the next one.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char b) {
  const std::uint64_t x = w ^ (text::kEachByte * b);
  return (~(((x & text::kLow7Bits) + text::kLow7Bits) | x | text::kLow7Bits)) >> 7;
}

// The sum of the eight byte counters of `lanes`.
constexpr std::size_t lane_sum(std::uint64_t lanes) {
  const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
  return static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
}

}  // namespace

// Eight bytes at a time, each byte lane counting up to 255 before it is added up.
SeparatorCounts count_separators(std::string_view text) {
  SeparatorCounts n;
  const char* p = text.data();
  std::size_t left = text.size();
  while (left >= 8) {
    std::uint64_t colons = 0;
    std::uint64_t openers = 0;
    std::uint64_t braces = 0;
    for (int k = 0; k < 255 && left >= 8; ++k, p += 8, left -= 8) {
      const std::uint64_t w = text::load_word(p);
      const std::uint64_t c = bytes_equal(w, ':');
      colons += c;
      openers += c + bytes_equal(w, ',') + bytes_equal(w, '[');
      braces += bytes_equal(w, '{');
    }
    n.colons += lane_sum(colons);
    n.openers += lane_sum(openers);
    n.braces += lane_sum(braces);
  }
  for (; left > 0; ++p, --left) {
    n.colons += *p == ':';
    n.openers += *p == ':' || *p == ',' || *p == '[';
    n.braces += *p == '{';
  }
  return n;
}

}  // namespace velisk::json
