/*
 * Converts between Windows-1252 bytes and UTF-8 text with tables that are built at compile time
 * from kHigh. Decoding measures the result in one pass and fills it in a second; both take their
 * lengths from kForms, so they must keep agreeing. Encoding copies ASCII runs whole and maps each
 * other character by range or by a binary search in kReverse.
 */
#include "core/text/windows1252.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/memory/big_buffer.h"
#include "core/text/byte_words.h"
#include "core/text/utf8.h"

namespace velisk::text {
namespace {

// Bytes 80–9F; A0–FF are U+00A0–U+00FF. The five bytes that the code page
// leaves undefined map to the C1 control of the same value, as WHATWG does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80–87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88–8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90–97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98–9F
};

// Needs a byte of 80 or more, or the table index would wrap around.
constexpr char32_t high_char(unsigned byte) { return byte < 0xA0 ? char32_t{kHigh[byte - 0x80]} : char32_t{byte}; }

// The UTF-8 form of each byte 80–FF, to write it without branching on its length.
struct Utf8Form {
  unsigned char length;
  char bytes[3];
};
constexpr std::array<Utf8Form, 128> make_forms() {
  std::array<Utf8Form, 128> forms{};
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const char32_t c = high_char(b);
    Utf8Form& f = forms[b - 0x80];
    // The characters run from U+0080 to U+2122, so two or three bytes are enough: E9 becomes C3
    // A9, and 80 (U+20AC) becomes E2 82 AC.
    if (c < 0x800) {
      f.length = 2;
      f.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      f.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      f.length = 3;
      f.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      f.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      f.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return forms;
}
constexpr std::array<Utf8Form, 128> kForms = make_forms();

// The characters of bytes 80–9F outside the C1 range, sorted, for encoding.
struct CharByte {
  char32_t c;
  unsigned char byte;
};
// The size 27 is the 32 entries of kHigh less the five that map to C1 controls; it must change
// with the table.
constexpr std::array<CharByte, 27> make_reverse() {
  std::array<CharByte, 27> r{};
  std::size_t k = 0;
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (kHigh[b - 0x80] >= 0x100) r[k++] = {kHigh[b - 0x80], static_cast<unsigned char>(b)};
  }
  // kHigh is in byte order, but the lower_bound in windows1252_byte needs ascending characters.
  std::sort(r.begin(), r.end(), [](const CharByte& x, const CharByte& y) { return x.c < y.c; });
  return r;
}
constexpr std::array<CharByte, 27> kReverse = make_reverse();

}  // namespace

char32_t windows1252_char(unsigned char byte) { return byte < 0x80 ? char32_t{byte} : high_char(byte); }

std::optional<unsigned char> windows1252_byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  // Only 80 to 9F reach this test, and just the five undefined bytes stand for themselves there.
  if (c < 0xA0) {
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return static_cast<unsigned char>(c);
    return std::nullopt;
  }
  const auto it =
      std::lower_bound(kReverse.begin(), kReverse.end(), c, [](const CharByte& x, char32_t v) { return x.c < v; });
  if (it != kReverse.end() && it->c == c) return it->byte;
  return std::nullopt;
}

std::string decode_windows1252(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Measure first so that the text is allocated once at its exact size.
  std::size_t extra = 0;
  std::size_t i = 0;
  while (i + 8 <= n) {
    if ((load_word(p + i) & kHighBits) == 0) {
      i += 8;
      continue;
    }
    for (const std::size_t end = i + 8; i < end; ++i) {
      // n already counts one byte for each input byte, so only the one or two beyond it are added.
      if (p[i] >= 0x80) extra += kForms[p[i] - 0x80].length - 1u;
    }
  }
  for (; i < n; ++i) {
    if (p[i] >= 0x80) extra += kForms[p[i] - 0x80].length - 1u;
  }

  std::string out;
  memory::reserve_prefaulted(out, n + extra);
  out.resize(n + extra);
  char* o = out.data();
  i = 0;
  while (i < n) {
    // The test is repeated after every single byte, so copying by eights resumes right after the
    // last high byte.
    if (i + 8 <= n && (load_word(p + i) & kHighBits) == 0) {
      std::memcpy(o, p + i, 8);
      o += 8;
      i += 8;
      continue;
    }
    const unsigned char b = p[i++];
    if (b < 0x80) {
      *o++ = static_cast<char>(b);
    } else {
      const Utf8Form& f = kForms[b - 0x80];
      o[0] = f.bytes[0];
      o[1] = f.bytes[1];
      // With a two-byte form at the end of the text, o[2] would lie past the measured length.
      if (f.length == 3) o[2] = f.bytes[2];
      o += f.length;
    }
  }
  return out;
}

bool append_windows1252(std::string& out, std::string_view text) {
  bool unmappable = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t run_end = skip_ascii(text, i);
    out.append(text.substr(i, run_end - i));
    i = run_end;
    if (i == text.size()) break;
    const Utf8Step step = utf8_step(text, i);
    i += step.length;
    // A damaged sequence reads as U+FFFD, which has no byte here, so it is written as "&#65533;".
    if (const auto byte = windows1252_byte(step.c)) {
      out.push_back(static_cast<char>(*byte));
    } else {
      out += "&#";
      out += std::to_string(static_cast<std::uint32_t>(step.c));
      out.push_back(';');
      unmappable = true;
    }
  }
  return unmappable;
}

}  // namespace velisk::text
