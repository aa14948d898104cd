#include "core/text/utf16.h"

#include <cstdint>

#include "core/memory/big_buffer.h"
#include "core/text/byte_words.h"
#include "core/text/utf8.h"

namespace velisk::text {
namespace {

using Byte = unsigned char;

inline char16_t unit_at(const Byte* p, ByteOrder order) {
  return order == ByteOrder::LittleEndian ? static_cast<char16_t>(p[0] | (p[1] << 8))
                                          : static_cast<char16_t>((p[0] << 8) | p[1]);
}

inline bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// True when the 8 bytes at p are four ASCII units in the given byte order;
// the mask tests the high byte and bit 7 of the low byte of every unit.
inline bool four_ascii_units(const Byte* p, ByteOrder order) {
  const std::uint64_t v = load_word(p);
  // In memory order the high byte of a unit comes second (LE) or first (BE);
  // the same pattern of bytes gives a different integer on each kind of machine,
  // so build the mask from bytes.
  static constexpr Byte kLe[8] = {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF};
  static constexpr Byte kBe[8] = {0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80};
  const std::uint64_t mask = load_word(order == ByteOrder::LittleEndian ? kLe : kBe);
  return (v & mask) == 0;
}

// The character at unit index k of `units` units, and how many units it takes.
struct Decoded {
  char32_t c;
  std::size_t units;
};
inline Decoded decode_at(const Byte* p, std::size_t k, std::size_t units, ByteOrder order) {
  const char16_t u = unit_at(p + 2 * k, order);
  if (u < 0xD800 || u > 0xDFFF) return {u, 1};
  if (is_high_surrogate(u) && k + 1 < units) {
    const char16_t next = unit_at(p + 2 * (k + 1), order);
    if (is_low_surrogate(next)) {
      return {0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{next} - 0xDC00), 2};
    }
  }
  return {kReplacementChar, 1};
}

}  // namespace

std::string decode_utf16(std::string_view bytes, ByteOrder order) {
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  const std::size_t units = bytes.size() / 2;

  // Exact length of the result, so that it is allocated once.
  std::size_t length = 0;
  for (std::size_t k = 0; k < units;) {
    if (k + 4 <= units && four_ascii_units(p + 2 * k, order)) {
      length += 4;
      k += 4;
      continue;
    }
    const Decoded d = decode_at(p, k, units, order);
    length += utf8_length(d.c);
    k += d.units;
  }

  std::string out;
  memory::reserve_prefaulted(out, length);
  out.resize(length);
  char* o = out.data();
  for (std::size_t k = 0; k < units;) {
    if (k + 4 <= units && four_ascii_units(p + 2 * k, order)) {
      const std::size_t low = order == ByteOrder::LittleEndian ? 0 : 1;
      o[0] = static_cast<char>(p[2 * k + low]);
      o[1] = static_cast<char>(p[2 * k + 2 + low]);
      o[2] = static_cast<char>(p[2 * k + 4 + low]);
      o[3] = static_cast<char>(p[2 * k + 6 + low]);
      o += 4;
      k += 4;
      continue;
    }
    const Decoded d = decode_at(p, k, units, order);
    k += d.units;
    const char32_t c = d.c;
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void append_utf16(std::string& out, std::string_view text, ByteOrder order) {
  // Every character takes at most two bytes per byte of its UTF-8 form.
  const std::size_t base = out.size();
  out.resize(base + 2 * text.size());
  char* o = out.data() + base;
  auto put = [&](char16_t u) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    if (order == ByteOrder::LittleEndian) {
      *o++ = lo;
      *o++ = hi;
    } else {
      *o++ = hi;
      *o++ = lo;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      put(b);
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(text, i);
    i += step.length;
    if (step.c < 0x10000) {
      put(static_cast<char16_t>(step.c));
    } else {
      const char32_t v = step.c - 0x10000;
      put(static_cast<char16_t>(0xD800 + (v >> 10)));
      put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace velisk::text
