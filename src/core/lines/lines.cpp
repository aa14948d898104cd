#include "core/lines/lines.h"


#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisk::lines {

std::size_t find_line_break(std::string_view text, std::size_t from) {
  const char* const base = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time: both break bytes are looked for in one pass, so a text
  // that uses only CR costs no more than one that uses LF.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    const char c = base[i];
    if (c == '\n' || c == '\r') return i;
  }
  return n;
}

std::optional<Line> nth_line(LineCursor& cur, std::uint64_t n) {
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!next_line(cur)) return std::nullopt;
  }
  return next_line(cur);
}

std::string_view eol_name(EolKind kind) {
  switch (kind) {
    case EolKind::Lf: return "LF";
    case EolKind::CrLf: return "CRLF";
    case EolKind::Cr: return "CR";
    case EolKind::Mixed: return "mixte";
  }
  return "LF";
}

EolCensus eol_census(std::string_view text) {
  EolCensus c;
  LineCursor cur(text);
  std::uint64_t unended = 0;
  while (auto line = next_line(cur)) {
    const std::string_view t = line->terminator;
    if (t.empty()) {
      ++unended;
    } else if (t.size() == 2) {
      ++c.crlf;
    } else if (t[0] == '\n') {
      ++c.lf;
    } else {
      ++c.cr;
    }
  }
  c.lines = c.lf + c.crlf + c.cr + unended;
  const int kinds = (c.lf != 0) + (c.crlf != 0) + (c.cr != 0);
  if (kinds >= 2) {
    c.kind = EolKind::Mixed;
  } else if (c.crlf != 0) {
    c.kind = EolKind::CrLf;
  } else if (c.cr != 0) {
    c.kind = EolKind::Cr;
  } else {
    c.kind = EolKind::Lf;
  }
  return c;
}

}  // namespace velisk::lines
