#include "core/patterns/email_scan.h"

#include <array>
#include <cstdint>

#include <unicode/uchar.h>

#include "core/text/unicode.h"

namespace velisk::patterns {
namespace {

// What a character may be in an address: in the part before '@', in a domain
// label, and a letter (\p{L}); numbers (\p{N}) and '-' are not letters.
enum : std::uint8_t { kLocal = 1, kLabel = 2, kLetter = 4 };

constexpr std::array<std::uint8_t, 128> make_ascii_classes() {
  std::array<std::uint8_t, 128> t{};
  for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = kLocal | kLabel | kLetter;
  for (std::size_t c = '0'; c <= '9'; ++c) t[c] = kLocal | kLabel;
  t['-'] = kLocal | kLabel;
  t['.'] = t['_'] = t['%'] = t['+'] = kLocal;
  return t;
}
constexpr auto kAsciiClasses = make_ascii_classes();

std::uint8_t class_of(char32_t c) {
  if (c < 0x80) return kAsciiClasses[c];
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  if (mask & U_GC_L_MASK) return kLocal | kLabel | kLetter;
  if (mask & U_GC_N_MASK) return kLocal | kLabel;
  return 0;
}

// The end of the match whose '@' is at `at`, or npos. Every group and the
// final "\." take whole labels, so the expression ends in the leading letters
// of some label after the first; backtracking settles on the last label,
// before the first empty one, that starts with two letters or more.
std::size_t domain_end(std::string_view text, std::size_t at) {
  const std::size_t n = text.size();
  std::size_t end = std::string_view::npos;
  std::size_t p = at + 1;
  for (bool first = true;; first = false) {
    const std::size_t label = p;
    std::size_t letters = 0;
    std::size_t letters_end = p;
    bool leading = true;
    while (p < n) {
      std::size_t q = p;
      const std::uint8_t c = class_of(text::next_char(text, q));
      if (!(c & kLabel)) break;
      if (leading && (c & kLetter)) {
        ++letters;
        letters_end = q;
      } else {
        leading = false;
      }
      p = q;
    }
    if (p == label) break;
    if (!first && letters >= 2) end = letters_end;
    if (p == n || text[p] != '.') break;
    ++p;
  }
  return end;
}

}  // namespace

std::optional<Span> next_email_match(std::string_view text, std::size_t from) {
  // Every match holds exactly one '@', and the characters before it are the
  // run of local-part characters that ends there: its first one (at or after
  // `from`) is the leftmost start, and all its starts share one outcome.
  while (from < text.size()) {
    const std::size_t at = text.find('@', from);
    if (at == std::string_view::npos) break;
    std::size_t start = at;
    while (start > from) {
      std::size_t q = start;
      if (!(class_of(text::prev_char(text, q)) & kLocal)) break;
      start = q;
    }
    if (start < at) {
      if (const std::size_t end = domain_end(text, at); end != std::string_view::npos) return Span{start, end};
    }
    from = at + 1;
  }
  return std::nullopt;
}

}  // namespace velisk::patterns
