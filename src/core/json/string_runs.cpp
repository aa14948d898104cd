#include "core/json/string_runs.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/hex.h"
#include "core/text/utf8.h"

namespace velisk::json {
namespace {

bool needs_care(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The four hex digits at text[pos]; -1 when they are not four hex digits.
long read_hex4(std::string_view text, std::size_t pos) {
  if (text.size() - pos < 4) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = text::hex_value(text[pos + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

void append_code_point(std::string& out, std::uint32_t c) {
  char b[4];
  std::size_t n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | (c >> 6));
    b[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (c >> 12));
    b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (c >> 18));
    b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.append(b, n);
}

// The escape whose backslash is at text[pos], appended decoded; the position
// after it, or nothing when it is not one JSON allows.
std::optional<std::size_t> read_escape(std::string_view text, std::size_t pos, std::string& out) {
  if (pos + 1 >= text.size()) return std::nullopt;
  char plain;
  switch (text[pos + 1]) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      const long first = read_hex4(text, pos + 2);
      if (first < 0) return std::nullopt;
      std::uint32_t c = static_cast<std::uint32_t>(first);
      std::size_t next = pos + 6;
      if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;  // a low half alone
      if (c >= 0xD800 && c <= 0xDBFF) {
        // A high half needs its low half, escaped, right after it.
        if (text.size() - next < 2 || text[next] != '\\' || text[next + 1] != 'u') return std::nullopt;
        const long second = read_hex4(text, next + 2);
        if (second < 0xDC00 || second > 0xDFFF) return std::nullopt;
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00);
        next += 6;
      }
      append_code_point(out, c);
      return next;
    }
    default: return std::nullopt;
  }
  out.push_back(plain);
  return pos + 2;
}

// The closing quote of the string whose content starts at `pos`: the first
// quote after an even count of backslashes. Only an upper bound of the value's
// size is wanted from it, so nothing else is checked.
std::size_t closing_quote(std::string_view text, std::size_t pos) {
  for (;;) {
    const void* q = std::memchr(text.data() + pos, '"', text.size() - pos);
    if (q == nullptr) return text.size();
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(q) - text.data());
    std::size_t slashes = 0;
    while (at - slashes > pos && text[at - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return at;
    pos = at + 1;
  }
}

}  // namespace

std::size_t json_plain_run_end(std::string_view text, std::size_t pos) {
  const char* const p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i slash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  while (pos + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos));
    // v <= 1F unsigned exactly when max(v, 1F) is 1F.
    const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, control), control);
    const __m128i hit = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    pos += 16;
  }
#endif
  while (pos < n && !needs_care(static_cast<unsigned char>(p[pos]))) ++pos;
  return pos;
}

std::optional<std::size_t> read_json_string(std::string_view text, std::size_t pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  ++pos;
  // The value is never longer than its text: one growth of `out` at most.
  out.reserve(out.size() + (closing_quote(text, pos) - pos));
  for (;;) {
    const std::size_t end = json_plain_run_end(text, pos);
    const std::string_view run = text.substr(pos, end - pos);
    // An escape is ASCII: a character cannot run across one, so each run is
    // checked alone.
    if (!text::is_valid_utf8(run)) return std::nullopt;
    out.append(run);
    if (end == text.size()) return std::nullopt;
    if (text[end] == '"') return end + 1;
    if (text[end] != '\\') return std::nullopt;  // a control byte
    const auto next = read_escape(text, end, out);
    if (!next) return std::nullopt;
    pos = *next;
  }
}

std::optional<std::size_t> skip_json_string(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  ++pos;
  std::string escaped;  // one escape's value at a time
  for (;;) {
    const std::size_t end = json_plain_run_end(text, pos);
    if (!text::is_valid_utf8(text.substr(pos, end - pos))) return std::nullopt;
    if (end == text.size()) return std::nullopt;
    if (text[end] == '"') return end + 1;
    if (text[end] != '\\') return std::nullopt;
    escaped.clear();
    const auto next = read_escape(text, end, escaped);
    if (!next) return std::nullopt;
    pos = *next;
  }
}

std::size_t decode_json_string_over(std::string& text, std::size_t pos, std::size_t to) {
  const std::size_t start = to;
  std::string escaped;
  ++pos;
  for (;;) {
    const std::size_t end = json_plain_run_end(text, pos);
    if (to != pos) std::memmove(text.data() + to, text.data() + pos, end - pos);
    to += end - pos;
    if (end == text.size() || text[end] != '\\') return to - start;
    escaped.clear();
    const auto next = read_escape(text, end, escaped);
    if (!next) return to - start;
    // No longer than the escape it replaces: written before what follows is read.
    std::memcpy(text.data() + to, escaped.data(), escaped.size());
    to += escaped.size();
    pos = *next;
  }
}

}  // namespace velisk::json
