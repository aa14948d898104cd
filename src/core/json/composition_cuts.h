#pragma once
// Where canonical composition of a JSON text must not join what comes before
// with what follows: right after an escape (`\n`, `\u00e9`), when a raw
// non-ASCII character follows. (No JSON syntax outside an escape composes
// with anything: a quote, a bracket or a digit starts no composition.) An escape that ends
// in a letter composed with a following combining mark would no longer be an
// escape, and the text no longer JSON.
#include <cstddef>
#include <string_view>
#include <vector>

namespace velisk::json {

// The cuts of `text`, ascending, into `cuts` (cleared first). The text is
// read as JSON strings in sequence; it need not be valid JSON.
void composition_cuts(std::string_view text, std::vector<std::size_t>& cuts);

}  // namespace velisk::json
