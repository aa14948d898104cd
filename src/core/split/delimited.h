#pragma once
// The delimited cutter shared by split_line and the joining of quoted records. It reports
// cells and separators to a sink, so counting fields needs no list, and it can resume a
// record that grew after it ended inside a quoted cell.
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisk::split::detail {

inline constexpr std::size_t kNoPos = std::string_view::npos;

// First `c` in r[from, end), or kNoPos. Cells are short, so an inline sixteen-byte step
// beats a library call that pays its set-up on every cell.
inline std::size_t find_byte(std::string_view r, std::size_t from, char c) {
  const char* const b = r.data();
  const std::size_t n = r.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, needle));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    if (b[i] == c) return i;
  }
  return kNoPos;
}

inline bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Offset of the quote that closes a quoted cell whose content is scanned from `from`;
// a doubled quote is an escaped one. kNoPos when the record ends first.
inline std::size_t find_closing_quote(std::string_view r, std::size_t from) {
  const char* const b = r.data();
  const std::size_t n = r.size();
  while (from < n) {
    const std::size_t p = find_byte(r, from, '"');
    if (p == kNoPos) return kNoPos;
    if (p + 1 < n && b[p + 1] == '"') {
      from = p + 2;
      continue;
    }
    return p;
  }
  return kNoPos;
}

inline std::size_t find_separator(std::string_view r, std::string_view sep, std::size_t from) {
  if (from >= r.size()) return kNoPos;
  if (sep.size() == 1) return find_byte(r, from, sep[0]);
  return r.find(sep, from);
}

// Where the separator search of the cell at `c` starts, or kNoPos when the cell opens a
// quote that the record does not close. Without an opening quote the search starts at c.
inline std::size_t search_start(std::string_view r, std::string_view sep, std::size_t c) {
  const std::size_t n = r.size();
  for (std::size_t i = c; i < n; ++i) {
    const char ch = r[i];
    if (ch == '"') {
      const std::size_t z = find_closing_quote(r, i + 1);
      return z == kNoPos ? kNoPos : z + 1;
    }
    // A blank gives up the look when the separator begins there (a leading tab is the
    // separator) or when nothing follows it.
    if (!is_blank_byte(ch) || r.compare(i, sep.size(), sep) == 0 || i + 1 == n) break;
  }
  return c;
}

// Cuts `r` from the cell at `c`. `search` is where the separator search of that first
// cell starts, or kNoPos to look for an opening quote first. Returns whether the record
// ended inside a quoted cell. `sep` must not be empty.
template <class Sink>
bool run_delimited(std::string_view r, std::string_view sep, bool quotes, std::size_t c, std::size_t search,
                   Sink& sink) {
  const std::size_t n = r.size();
  for (;;) {
    if (search == kNoPos) {
      search = c;
      if (quotes && c < n) {
        search = search_start(r, sep, c);
        if (search == kNoPos) {
          sink.cell(c, n);
          return true;
        }
      }
    }
    const std::size_t p = find_separator(r, sep, search);
    if (p == kNoPos) {
      sink.cell(c, n);
      return false;
    }
    sink.cell(c, p);
    sink.separator(p, p + sep.size());
    c = p + sep.size();
    search = kNoPos;
  }
}

struct CountSink {
  std::size_t cells = 0;
  void cell(std::size_t, std::size_t) { ++cells; }
  void separator(std::size_t, std::size_t) {}
};

struct NullSink {
  void cell(std::size_t, std::size_t) {}
  void separator(std::size_t, std::size_t) {}
};

}  // namespace velisk::split::detail
