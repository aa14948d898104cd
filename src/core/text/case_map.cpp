#include "core/text/case_map.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core/text/byte_words.h"
#include "core/text/utf8.h"

namespace velisk::text {
namespace {

std::uint8_t put_utf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// ICU folds strings only; one character is a string of one or two units.
FoldedChar icu_fold(char32_t c, char* out) {
  UChar src[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, static_cast<UChar32>(c));
  // Full foldings are at most three characters, each within the BMP.
  constexpr int32_t kRoom = 8;
  UChar dst[kRoom];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t m = u_strFoldCase(dst, kRoom, src, n, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status) || m <= 0 || m > kRoom) return {put_utf8(c, out), true};  // kept rather than lost
  std::uint8_t length = 0;
  int32_t chars = 0;
  for (int32_t i = 0; i < m; ++chars) {
    UChar32 d;
    U16_NEXT_UNSAFE(dst, i, d);
    if (std::size_t{length} + 4 > kMaxFoldedBytes) return {put_utf8(c, out), true};
    length = static_cast<std::uint8_t>(length + put_utf8(static_cast<char32_t>(d), out + length));
  }
  return {length, chars == 1};
}

// Every two-byte character (Latin, Greek, Cyrillic, ...: most of the
// non-ASCII text met) folded once by ICU; a length of 0 sends the character
// to ICU again (none needs more than six bytes).
struct TwoByteFold {
  std::uint8_t length;
  bool one_char;
  std::array<char, 6> bytes;
};
constexpr char32_t kTwoByteFirst = 0x80, kTwoByteEnd = 0x800;

const std::array<TwoByteFold, kTwoByteEnd - kTwoByteFirst>& two_byte_folds() {
  static const auto table = [] {
    std::array<TwoByteFold, kTwoByteEnd - kTwoByteFirst> t{};
    for (char32_t c = kTwoByteFirst; c < kTwoByteEnd; ++c) {
      char buffer[kMaxFoldedBytes];
      const FoldedChar f = icu_fold(c, buffer);
      TwoByteFold& e = t[c - kTwoByteFirst];
      if (f.length > e.bytes.size()) continue;
      e.length = f.length;
      e.one_char = f.one_char;
      std::memcpy(e.bytes.data(), buffer, f.length);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::size_t fold_ascii_run(std::string_view text, std::size_t from, char stop, char* out) {
  const char* data = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
  const std::uint64_t stops = kEachByte * static_cast<unsigned char>(stop);
  while (i + 8 <= n) {
    std::uint64_t w = load_word(data + i);
    const std::uint64_t hit = w ^ stops;
    // A byte above 7F, or one equal to the stop: finish bytewise.
    if (((w | ((hit - kEachByte) & ~hit)) & kHighBits) != 0) break;
    // Bit 7 of each byte from 'A' up and not past 'Z', moved to bit 5.
    const std::uint64_t from_a = w + kEachByte * (0x80 - 'A');
    const std::uint64_t past_z = w + kEachByte * (0x80 - 'Z' - 1);
    w |= ((from_a & ~past_z) & kHighBits) >> 2;
    std::memcpy(out + (i - from), &w, 8);
    i += 8;
  }
  for (; i < n; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (b >= 0x80 || data[i] == stop) break;
    out[i - from] = fold_ascii_char(b);
  }
  return i;
}

FoldedChar fold_char(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = fold_ascii_char(static_cast<unsigned char>(c));
    return {1, true};
  }
  if (c < kTwoByteEnd) {
    const TwoByteFold& e = two_byte_folds()[c - kTwoByteFirst];
    if (e.length != 0) {
      std::memcpy(out, e.bytes.data(), e.bytes.size());
      return {e.length, e.one_char};
    }
    return icu_fold(c, out);
  }
  // Only cased characters have a folding (the unit tests hold every
  // character against ICU): CJK, Hangul and most symbols skip the call.
  if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED)) return {put_utf8(c, out), true};
  return icu_fold(c, out);
}

std::string fold_case(std::string_view text) {
  // Written in place with room to spare, grown when foldings run longer.
  std::string out(text.size() + kMaxFoldedBytes, '\0');
  std::size_t o = 0;
  auto room = [&](std::size_t more) {
    if (o + more > out.size()) out.resize(std::max(out.size() * 2, o + more));
  };
  for (std::size_t i = 0; i < text.size();) {
    room(text.size() - i);
    const std::size_t end = fold_ascii_run(text, i, kNoAsciiStop, out.data() + o);
    o += end - i;
    i = end;
    if (i == text.size()) break;
    const Utf8Step step = utf8_step(text, i);
    room(kMaxFoldedBytes);
    if (step.valid) {
      o += fold_char(step.c, out.data() + o).length;
    } else {
      std::memcpy(out.data() + o, text.data() + i, step.length);  // damaged bytes are kept
      o += step.length;
    }
    i += step.length;
  }
  out.resize(o);
  return out;
}

}  // namespace velisk::text
