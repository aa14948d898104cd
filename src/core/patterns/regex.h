#pragma once
// A regular expression compiled once for UTF-8 text with Unicode properties
// and JIT-compiled, in a free and an anchored form. Matching never re-checks
// the text's UTF-8 (callers validate it once), and an engine failure (match
// limit, JIT stack) comes back as an error, never as "no match".
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velisk::patterns {

struct RegexError {
  int code = 0;  // the engine's error number
  std::string message;
};

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Span&) const = default;
};

class Regex {
 public:
  static Result<Regex, RegexError> compile(std::string_view pattern);

  // The leftmost match that starts at or after `start`, the text being cut at
  // `end` (assertions still see the text before `start`).
  Result<std::optional<Span>, RegexError> find(std::string_view text, std::size_t start, std::size_t end) const;
  // The match that starts exactly at `start`.
  Result<std::optional<Span>, RegexError> match_at(std::string_view text, std::size_t start, std::size_t end) const;

 private:
  struct Code;
  Regex(std::shared_ptr<const Code> free, std::shared_ptr<const Code> anchored)
      : free_(std::move(free)), anchored_(std::move(anchored)) {}
  static Result<std::optional<Span>, RegexError> run(const Code& code, std::string_view text, std::size_t start,
                                                     std::size_t end);
  std::shared_ptr<const Code> free_;
  std::shared_ptr<const Code> anchored_;
};

}  // namespace velisk::patterns
