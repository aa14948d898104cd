#pragma once
// The expression that finds the tokens of one numbering prefix, whether the
// table knows them or not, and its search with the digits that follow the prefix.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velisk::reid {

// Letters and digits (Unicode alphabetic or numeric) of a text.
std::size_t count_letters_and_digits(std::string_view text);

// For a case-folded prefix: each letter or digit as itself, each run of other
// characters as up to kLooseSeparatorsPerRun separators, one more such run
// after the last letter or digit, then the digits: "client_" gives "client",
// up to three characters among white space and _ - . : # ° /, then "([0-9]+)".
std::string loose_prefix_pattern(std::string_view lowered_prefix);

// The loose search's shape, which bounds how far one of its matches reaches.
inline constexpr std::size_t kLooseSeparatorsPerRun = 3;
// The longest separator in UTF-8 (U+3000 and the other wide spaces).
inline constexpr std::size_t kLooseSeparatorBytes = 3;
// A case-folded character takes at most this many times the bytes of the prefix's.
inline constexpr std::size_t kFoldedGrowth = 3;
// The most bytes a loose match of a prefix of `prefix_bytes` can take before
// its digits: the prefix folded, and a full run of separators in each of its
// runs of other characters and after it (at most one per byte, plus one).
constexpr std::size_t loose_match_most_bytes(std::size_t prefix_bytes) {
  return kFoldedGrowth * prefix_bytes + kLooseSeparatorsPerRun * kLooseSeparatorBytes * (prefix_bytes + 1);
}
// The prefix as it stands, every ASCII character other than a letter or a
// digit escaped, then the digits: "IP_" gives "IP\_([0-9]+)".
std::string strict_prefix_pattern(std::string_view prefix);

struct PrefixMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t digits_start = 0;  // the digits run to `end`
};

class PrefixPattern {
 public:
  // Nothing when the expression does not compile.
  static std::optional<PrefixPattern> compile(std::string_view pattern);

  // The leftmost match at or after `from` in valid UTF-8 text; nothing when
  // there is none or the engine gave up.
  std::optional<PrefixMatch> find(std::string_view text, std::size_t from) const;

 private:
  struct Code;
  explicit PrefixPattern(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const Code> code_;
};

}  // namespace velisk::reid
