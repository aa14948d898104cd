#pragma once
// Full case folding, the one caseless form of the program: lookup keys,
// e-mail keys, the search of words and values, restoring, unique file names
// and the order of profiles all compare texts once folded. Folding looks at
// no neighbour (no final sigma, no locale: the default mappings, not the
// Turkic ones), so a text folds character by character and any piece of it
// folds as it does inside the whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velisk::text {

// The folding of an ASCII byte: A-Z lowered, nothing else changed.
constexpr char fold_ascii_char(unsigned char b) {
  return static_cast<char>(b | (static_cast<unsigned char>(b - 'A') < 26 ? 0x20 : 0));
}

// A stop that is no ASCII byte: the run then ends at the first byte above 7F only.
inline constexpr char kNoAsciiStop = '\x80';

// Writes the folding of text[from..) to `out` up to the first byte above 7F
// or equal to `stop`; answers where it stopped. Eight bytes at a time where
// it can; `out` may be text.data() + from.
std::size_t fold_ascii_run(std::string_view text, std::size_t from, char stop, char* out);

// The most bytes that one character folds to.
inline constexpr std::size_t kMaxFoldedBytes = 12;

struct FoldedChar {
  std::uint8_t length;  // bytes written
  bool one_char;        // false when the folding is several characters ("ss" for ß)
};

// Writes the full case folding of one scalar value to `out`, which has room
// for kMaxFoldedBytes.
FoldedChar fold_char(char32_t c, char* out);

// Full case folding of a whole text: "ΟΔΟΣ", "Οδος" and "οδος" all give
// "οδοσ", "Straße" gives "strasse". Damaged bytes are kept as they are.
std::string fold_case(std::string_view text);

}  // namespace velisk::text
