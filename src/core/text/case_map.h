#pragma once
// Whole-string lower-casing with the full mappings and the final-sigma rule,
// in the root locale (no Turkish or Lithuanian rules, whatever the machine's
// locale), and full case folding, which case-insensitive matching and the
// normalised key of a value share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/icu_pieces.h"

namespace velisk::text {

// "ΟΔΟΣ" gives "οδος" with a final sigma; "İ" gives "i" U+0307.
std::string lower_case(std::string_view text, std::size_t piece_bytes = kIcuPieceBytes);

// The most bytes that one character folds to.
inline constexpr std::size_t kMaxFoldedBytes = 12;

struct FoldedChar {
  std::uint8_t length;  // bytes written
  bool one_char;        // false when the folding is several characters ("ss" for ß)
};

// Writes the full case folding of one scalar value (the default mappings,
// not the Turkic ones) to `out`, which has room for kMaxFoldedBytes.
FoldedChar fold_char(char32_t c, char* out);

// Full case folding of a whole text. Folding looks at no neighbour, so this
// is the folding of each character in turn: "ΟΔΟΣ", "Οδος" and "οδοσ" all give
// "οδοσ", "Straße" gives "strasse". Damaged bytes are kept as they are.
std::string fold_case(std::string_view text);

}  // namespace velisk::text
