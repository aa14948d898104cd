#pragma once
// Whole-string lower-casing with the full mappings and the final-sigma rule,
// in the root locale (no Turkish or Lithuanian rules, whatever the machine's locale).
#include <cstddef>
#include <string>
#include <string_view>

#include "core/text/icu_pieces.h"

namespace velisk::text {

// "ΟΔΟΣ" gives "οδος" with a final sigma; "İ" gives "i" U+0307.
std::string lower_case(std::string_view text, std::size_t piece_bytes = kIcuPieceBytes);

}  // namespace velisk::text
