#pragma once
// Unicode canonical composition (NFC) of UTF-8 text of any length.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/text/icu_pieces.h"

namespace velisk::text {

// Composes `text` in place; returns true when that changed it. An unchanged
// text is not copied. `piece_bytes` bounds each call into ICU.
bool nfc(std::string& text, std::size_t piece_bytes = kIcuPieceBytes);
// The same, each stretch between two `cuts` (ascending byte offsets on
// character boundaries) composed apart: nothing before a cut is joined with
// what follows it.
bool nfc(std::string& text, std::span<const std::size_t> cuts, std::size_t piece_bytes = kIcuPieceBytes);
// True when composition surely leaves `text` as it is: no byte of it could
// begin a character at or above U+0300. A byte scan, without ICU.
bool surely_composed(std::string_view text);
// The composed form of `text`.
std::string nfc_copy(std::string_view text, std::size_t piece_bytes = kIcuPieceBytes);

}  // namespace velisk::text
