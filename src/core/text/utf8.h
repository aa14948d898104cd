#pragma once
// UTF-8 validation, the counts that decide between repair and Windows-1252,
// repair by maximal subparts, and safe stepping over text that may be damaged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/utf8_step.h"

namespace velisk::text {

// Counts over alternating valid stretches and invalid sequences, where an
// invalid sequence is one maximal subpart of an ill-formed sequence (1 to 3 bytes).
struct Utf8Stats {
  std::uint64_t non_ascii = 0;  // characters above U+007F inside the valid stretches
  std::uint64_t invalid = 0;    // invalid sequences
  bool operator==(const Utf8Stats&) const = default;
};

bool is_valid_utf8(std::string_view bytes);
// The first position at or after `pos` that holds a byte above 7F, or the size.
std::size_t skip_ascii(std::string_view bytes, std::size_t pos);
inline bool is_ascii(std::string_view bytes) { return skip_ascii(bytes, 0) == bytes.size(); }
namespace detail {
// The validator for processors without AVX2 (is_valid_utf8 picks one at run time).
bool is_valid_utf8_portable(std::string_view bytes);
}  // namespace detail
Utf8Stats count_utf8_stats(std::string_view bytes);

// Appends `bytes` with every invalid sequence replaced by one U+FFFD; returns
// how many were replaced.
std::uint64_t append_repaired_utf8(std::string& out, std::string_view bytes);

// Appends the UTF-8 form of a scalar value (a surrogate or a value above
// U+10FFFF is written as U+FFFD).
void append_utf8(std::string& out, char32_t c);

// Number of bytes of the UTF-8 form of a scalar value.
constexpr std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

constexpr bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
// The character boundary at or before `pos` (clamped to the text's end).
std::size_t floor_char_boundary(std::string_view text, std::size_t pos);
// The character boundary at or after `pos` (clamped to the text's end).
std::size_t ceil_char_boundary(std::string_view text, std::size_t pos);

}  // namespace velisk::text
