#include "core/lines/lines.h"

#include <algorithm>
#include <cstddef>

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

std::uint64_t break_bits(std::string_view text, std::size_t at) {
  const char* const p = text.data() + at;
  const std::size_t left = text.size() - at;
#if defined(__SSE2__)
  if (left >= 64) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t bits = 0;
    for (std::ptrdiff_t k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const auto m =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
      bits |= std::uint64_t{m} << (16 * k);
    }
    return bits;
  }
#endif
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < std::min<std::size_t>(left, 64); ++k)
    if (p[k] == '\n' || p[k] == '\r') bits |= std::uint64_t{1} << k;
  return bits;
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

// The break bytes of a whole text, counted without walking it line by line:
// a document of short lines would otherwise cost a call per line.
BreakCounts count_breaks(std::string_view text) {
  BreakCounts n;
  const char* const p = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  const auto at = [p](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
  // A match is all ones (-1): four of them added give at most -4 per byte,
  // and the byte counters are summed after 63 rounds, before they can wrap.
  const auto sum4 = [](__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d));
  };
  // Sixty-four bytes a round; the CR side is only looked at in rounds that
  // hold a CR, which a text of LF breaks never has.
  while (i + 65 <= size) {
    __m128i acc_lf = zero;
    __m128i acc_cr = zero;
    __m128i acc_crlf = zero;
    for (int round = 0; round < 63 && i + 65 <= size; ++round, i += 64) {
      const __m128i v0 = at(i), v1 = at(i + 16), v2 = at(i + 32), v3 = at(i + 48);
      acc_lf = _mm_sub_epi8(acc_lf, sum4(_mm_cmpeq_epi8(v0, lf), _mm_cmpeq_epi8(v1, lf), _mm_cmpeq_epi8(v2, lf),
                                         _mm_cmpeq_epi8(v3, lf)));
      const __m128i c0 = _mm_cmpeq_epi8(v0, cr), c1 = _mm_cmpeq_epi8(v1, cr);
      const __m128i c2 = _mm_cmpeq_epi8(v2, cr), c3 = _mm_cmpeq_epi8(v3, cr);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3))) == 0) continue;
      acc_cr = _mm_sub_epi8(acc_cr, sum4(c0, c1, c2, c3));
      const auto then_lf = [&](__m128i c, std::size_t k) { return _mm_and_si128(c, _mm_cmpeq_epi8(at(k + 1), lf)); };
      acc_crlf =
          _mm_sub_epi8(acc_crlf, sum4(then_lf(c0, i), then_lf(c1, i + 16), then_lf(c2, i + 32), then_lf(c3, i + 48)));
    }
    const auto total = [&](__m128i acc) {
      const __m128i sums = _mm_sad_epu8(acc, zero);
      return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    n.lf += total(acc_lf);
    n.cr += total(acc_cr);
    n.crlf += total(acc_crlf);
  }
#endif
  for (; i < size; ++i) {
    if (p[i] == '\n') {
      ++n.lf;
    } else if (p[i] == '\r') {
      ++n.cr;
      if (i + 1 < size && p[i + 1] == '\n') ++n.crlf;
    }
  }
  return n;
}

EolCensus eol_census(std::string_view text) { return census_of(count_breaks(text), text); }

EolCensus census_of(const BreakCounts& n, std::string_view text) {
  EolCensus c;
  // A CR LF ends one line; every other LF or CR ends one of its own.
  c.crlf = n.crlf;
  c.lf = n.lf - n.crlf;
  c.cr = n.cr - n.crlf;
  const bool unended = !text.empty() && text.back() != '\n' && text.back() != '\r';
  c.lines = c.lf + c.crlf + c.cr + (unended ? 1 : 0);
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
