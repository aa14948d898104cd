#pragma once
// Lower-casing one character at a time, for case-insensitive matching.
#include <string>
#include <string_view>

namespace velisk::util {

// Every character replaced by its full lower-case mapping, without any rule
// that looks at neighbours: Σ always becomes σ, İ becomes "i" U+0307.
std::string to_lower(std::string_view text);
// Appends the lower-case mapping of one character.
void append_lower(std::string& out, char32_t c);

}  // namespace velisk::util
