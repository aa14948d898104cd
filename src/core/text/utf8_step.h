#pragma once
// One step of UTF-8 decoding: the sequence that begins at a position, its length and
// its character, or that it is ill-formed. Inline: every UTF-8 loop runs through it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velisk::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

namespace detail {

struct Utf8Sequence {
  std::uint32_t length;  // of the character, or of the maximal subpart when invalid
  bool valid;
};

// The sequence that begins at p[0], a byte above 7F, with `avail` bytes left.
// Well-formed sequences follow the table of the Unicode Standard (no overlong
// forms, no surrogates, nothing above U+10FFFF); an ill-formed one covers its
// maximal subpart.
inline Utf8Sequence utf8_sequence(const unsigned char* p, std::size_t avail) {
  const unsigned char b0 = p[0];
  std::uint32_t need;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {1, false};
  }
  if (avail < 2 || p[1] < lo || p[1] > hi) return {1, false};
  for (std::uint32_t k = 2; k <= need; ++k) {
    if (avail <= k || (p[k] & 0xC0) != 0x80) return {k, false};
  }
  return {need + 1, true};
}

// The character of a well-formed sequence of `length` bytes.
inline char32_t utf8_decode(const unsigned char* p, std::uint32_t length) {
  switch (length) {
    case 1: return p[0];
    case 2: return (char32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu);
    case 3: return (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    default:
      return (char32_t{p[0] & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) | (char32_t{p[2] & 0x3Fu} << 6) |
             (p[3] & 0x3Fu);
  }
}

}  // namespace detail

// One step over possibly damaged UTF-8: the character that begins at a
// position and how many bytes it takes. A damaged sequence reads as U+FFFD and
// covers its maximal subpart, so stepping always advances and stays in bounds.
struct Utf8Step {
  char32_t c;
  std::uint32_t length;  // 1 to 4
  bool valid;
};

// `pos` must be inside `bytes`.
inline Utf8Step utf8_step(std::string_view bytes, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  if (p[0] < 0x80) return {p[0], 1, true};
  const detail::Utf8Sequence s = detail::utf8_sequence(p, bytes.size() - pos);
  if (!s.valid) return {kReplacementChar, s.length, false};
  return {detail::utf8_decode(p, s.length), s.length, true};
}

}  // namespace velisk::text
