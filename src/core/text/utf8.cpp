#include "core/text/utf8.h"

#include <algorithm>
#include <bit>

#include "core/text/byte_words.h"
#include "core/text/utf8_avx2.h"

namespace velisk::text {
namespace {

using Byte = unsigned char;

// Index of the first byte with its high bit set, in a word that has one.
inline std::size_t first_high_byte(std::uint64_t high_bits) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high_bits)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high_bits)) / 8;
  }
}

// Moves `i` over ASCII bytes, 16 at a time where it can, and stops at the first
// byte above 7F or at the end.
inline std::size_t skip_ascii(const Byte* p, std::size_t n, std::size_t i) {
  while (i + 16 <= n) {
    const std::uint64_t a = load_word(p + i) & kHighBits;
    const std::uint64_t b = load_word(p + i + 8) & kHighBits;
    if ((a | b) != 0) return i + (a != 0 ? first_high_byte(a) : 8 + first_high_byte(b));
    i += 16;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

using detail::Utf8Sequence;
using detail::utf8_sequence;

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

}  // namespace

std::size_t skip_ascii(std::string_view bytes, std::size_t pos) {
  return skip_ascii(reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), std::min(pos, bytes.size()));
}

bool is_valid_utf8(std::string_view bytes) {
  if (detail::have_avx2()) {
    return detail::is_valid_utf8_avx2(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  }
  return detail::is_valid_utf8_portable(bytes);
}

bool detail::is_valid_utf8_portable(std::string_view bytes) {
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (;;) {
    i = skip_ascii(p, n, i);
    if (i == n) return true;
    const Utf8Sequence s = utf8_sequence(p + i, n - i);
    if (!s.valid) return false;
    i += s.length;
  }
}

Utf8Stats count_utf8_stats(std::string_view bytes) {
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  const std::size_t n = bytes.size();
  Utf8Stats stats;
  std::size_t i = 0;
  for (;;) {
    i = skip_ascii(p, n, i);
    if (i == n) return stats;
    const Utf8Sequence s = utf8_sequence(p + i, n - i);
    if (s.valid) {
      ++stats.non_ascii;
    } else {
      ++stats.invalid;
    }
    i += s.length;
  }
}

std::uint64_t append_repaired_utf8(std::string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  const std::size_t n = bytes.size();
  std::uint64_t repaired = 0;
  std::size_t copied = 0;  // bytes[copied, i) is valid and not yet appended
  std::size_t i = 0;
  for (;;) {
    i = skip_ascii(p, n, i);
    if (i == n) break;
    const Utf8Sequence s = utf8_sequence(p + i, n - i);
    if (!s.valid) {
      out.append(bytes.data() + copied, i - copied);
      out.append(kReplacementUtf8, 3);
      ++repaired;
      copied = i + s.length;
    }
    i += s.length;
  }
  out.append(bytes.data() + copied, n - copied);
  return repaired;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    const char b[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(b, 2);
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      out.append(kReplacementUtf8, 3);
      return;
    }
    const char b[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (c & 0x3F))};
    out.append(b, 3);
  } else if (c <= 0x10FFFF) {
    const char b[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                       static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(b, 4);
  } else {
    out.append(kReplacementUtf8, 3);
  }
}

namespace {

std::size_t sequence_length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// The start of the character whose bytes hold `pos`, or `pos` itself. A
// continuation byte that no lead before it reaches is a character of its
// own: widening it into the byte before would swallow a separator or a
// letter that is no part of it. A character has at most three continuation
// bytes; damaged text may have longer runs, which are cut anywhere after the
// third.
std::size_t character_start(std::string_view text, std::size_t pos) {
  std::size_t p = pos;
  for (int k = 0; k < 3 && p > 0 && is_utf8_continuation(text[p]); ++k) --p;
  if (p == pos || is_utf8_continuation(text[p])) return pos;
  return p + sequence_length(static_cast<unsigned char>(text[p])) > pos ? p : pos;
}

}  // namespace

std::size_t floor_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  return character_start(text, pos);
}

std::size_t ceil_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  const std::size_t start = character_start(text, pos);
  if (start == pos) return pos;
  const std::size_t limit = start + sequence_length(static_cast<unsigned char>(text[start]));
  while (pos < text.size() && pos < limit && is_utf8_continuation(text[pos])) ++pos;
  return pos;
}

}  // namespace velisk::text
