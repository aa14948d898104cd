/*
 * Scans a string in one forward pass, with a class table chosen by `check_utf8` deciding which
 * bytes stop it. Bytes that stand for themselves are copied in runs, flushed at each backslash and
 * at the closing quote, and each escape is decoded in between. The first fault ends the scan,
 * leaving in `decoded` what was already flushed; a null `decoded` changes no check.
 */
#include "core/json/string_token.h"

#include <array>

#include "core/text/hex.h"
#include "core/text/utf8.h"

namespace velisk::json {
namespace {

enum class Byte : std::uint8_t { Plain, High, Quote, Backslash, Control };

// Without the UTF-8 check, bytes from 80 up are Plain, so they pass through the fast loop
// unexamined.
constexpr std::array<Byte, 256> byte_classes(bool check_utf8) {
  std::array<Byte, 256> t{};
  for (std::size_t b = 0; b < 256; ++b) {
    t[b] = b < 0x20 ? Byte::Control : b >= 0x80 && check_utf8 ? Byte::High : Byte::Plain;
  }
  t['"'] = Byte::Quote;
  t['\\'] = Byte::Backslash;
  return t;
}

constexpr auto kStrict = byte_classes(true);
constexpr auto kLoose = byte_classes(false);

// Four hex digits from `at`, into `value`.
StringToken read_hex4(std::string_view text, std::size_t at, std::uint32_t& value) {
  value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // Tested per digit, so a bad digit ahead of a premature end is reported as InvalidEscape, not
    // Eof.
    if (at + k >= text.size()) return {StringFault::Eof, text.size()};
    const int h = text::hex_value(text[at + k]);
    if (h < 0) return {StringFault::InvalidEscape, at + k};
    value = value * 16 + static_cast<std::uint32_t>(h);
  }
  return {};
}

bool is_high_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

StringToken read_string_token(std::string_view text, std::size_t open, std::string* decoded, bool check_utf8) {
  const auto& classes = check_utf8 ? kStrict : kLoose;
  const std::size_t n = text.size();
  std::size_t i = open + 1;
  std::size_t run = i;  // start of the bytes not yet copied, which stand for themselves
  for (;;) {
    while (i < n && classes[static_cast<unsigned char>(text[i])] == Byte::Plain) ++i;
    if (i >= n) return {StringFault::Eof, n};
    switch (classes[static_cast<unsigned char>(text[i])]) {
      case Byte::Plain: continue;
      case Byte::High: {
        const text::Utf8Step step = text::utf8_step(text, i);
        if (!step.valid) return {StringFault::InvalidUtf8, i};
        i += step.length;
        // `run` stays put: the character is copied later with the bytes around it.
        continue;
      }
      case Byte::Quote:
        if (decoded) decoded->append(text.data() + run, i - run);
        return {StringFault::None, i + 1};
      case Byte::Control: return {StringFault::ControlCharacter, i};
      case Byte::Backslash: break;
    }
    if (decoded) decoded->append(text.data() + run, i - run);
    if (i + 1 >= n) return {StringFault::Eof, n};
    char simple = 0;
    switch (text[i + 1]) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return {StringFault::InvalidEscape, i + 1};
    }
    if (simple != 0) {
      if (decoded) decoded->push_back(simple);
      i += 2;
    } else {
      std::uint32_t c = 0;
      if (const auto hex = read_hex4(text, i + 2, c); hex.fault != StringFault::None) return hex;
      // Now past the escape, so i - 1 is its last hex digit.
      i += 6;
      if (is_low_surrogate(c)) return {StringFault::LoneTrailingSurrogate, i - 1};
      if (is_high_surrogate(c)) {
        // A text ending right after the high half gives this fault, not Eof.
        if (i + 1 >= n || text[i] != '\\' || text[i + 1] != 'u') return {StringFault::LoneLeadingSurrogate, i - 1};
        std::uint32_t low = 0;
        if (const auto hex = read_hex4(text, i + 2, low); hex.fault != StringFault::None) return hex;
        if (!is_low_surrogate(low)) return {StringFault::LoneLeadingSurrogate, i + 5};
        // Each half carries ten bits: D83D and DE00 give 10000 + F400 + 200 = 1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
      if (decoded) text::append_utf8(*decoded, static_cast<char32_t>(c));
    }
    // The next run starts after the escape, whose raw bytes must not be copied.
    run = i;
  }
}

}  // namespace velisk::json
