#pragma once
// The key forms under which an original value is found again in the table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velisk {

// The value itself; U+0001 followed by its collapsed, case-folded form; and
// its address key when the value is exactly one hardware or IP address.
std::vector<std::string> lookup_keys(std::string_view value);

// "mac:" + upper-case colon hex (MAC-48 or EUI-64), or "ip:" + the canonical
// address text, for a value that is one whole address once trimmed.
std::optional<std::string> address_key(std::string_view value);

// With `enabled`: white space runs become one space, the ends lose theirs, and
// the text is case-folded (full folding, text::fold_case). Folding rather than
// lower-casing: it looks at no neighbour, so the free-text search can fold a
// text character by character and still meet the keys (ΟΔΟΣ and Οδος, Straße
// and STRASSE are one value). Otherwise a copy.
std::string collapse_whitespace(std::string_view text, bool enabled = true);

}  // namespace velisk
