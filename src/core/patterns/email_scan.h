#pragma once
// Finding e-mail addresses in one pass over the text, exactly as a leftmost-
// first search of the expression
//   [\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)*\.\p{L}{2,}
// would: a backtracking engine keeps one frame per dotted label and gives up
// on a long enough token, where this scan never fails.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/patterns/regex.h"

namespace velisk::patterns {

// The leftmost match of the expression that starts at or after `from` (a
// character boundary) in valid UTF-8 text.
std::optional<Span> next_email_match(std::string_view text, std::size_t from);

}  // namespace velisk::patterns
