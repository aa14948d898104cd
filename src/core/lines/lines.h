#pragma once
// Physical lines of a text and the line-ending census of a document.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velisk::lines {

// One physical line; both views point into the text being read.
struct Line {
  std::string_view content;     // without its terminator
  std::string_view terminator;  // "\n", "\r\n", "\r", or empty for a last line without one
  std::uint64_t start = 0;      // offset of the line's first byte in the whole text
};

// Reading position over a text; starts at 0 and advances past each line read.
struct LineCursor {
  std::string_view text;
  std::size_t pos = 0;

  explicit LineCursor(std::string_view t, std::size_t start = 0) : text(t), pos(start) {}
};

// Offset of the first LF or CR at or after `from`, or the text's length when there is none.
std::size_t find_line_break(std::string_view text, std::size_t from);

// The bytes of the line break at `brk`, an LF or a CR of `text`: a CR LF is one break.
inline std::size_t break_length(std::string_view text, std::size_t brk) {
  return text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? 2 : 1;
}

// Bit k set when byte `at` + k of `text` is an LF or a CR; none past its end.
std::uint64_t break_bits(std::string_view text, std::size_t at);

// The line at the cursor, advancing past it and its terminator; none at the end of the text.
// A text that ends with a line break has no empty last line.
inline std::optional<Line> next_line(LineCursor& cur) {
  const std::string_view t = cur.text;
  const std::size_t start = cur.pos;
  if (start >= t.size()) return std::nullopt;
  const std::size_t brk = find_line_break(t, start);
  const std::size_t term_len = brk < t.size() ? break_length(t, brk) : 0;
  cur.pos = brk + term_len;
  return Line{t.substr(start, brk - start), t.substr(brk, term_len), start};
}

// Skips `n` lines and returns the one after them; none when the text ends first.
std::optional<Line> nth_line(LineCursor& cur, std::uint64_t n);

// The line-ending label of a document.
enum class EolKind { Lf, CrLf, Cr, Mixed };

// "LF", "CRLF", "CR" or "mixte".
std::string_view eol_name(EolKind kind);

struct EolCensus {
  std::uint64_t lf = 0;    // lines ended by LF
  std::uint64_t crlf = 0;  // lines ended by CR LF
  std::uint64_t cr = 0;    // lines ended by a lone CR
  EolKind kind = EolKind::Lf;
  // Ended lines plus one for a last line without a break; the empty text has none.
  std::uint64_t lines = 0;
};

EolCensus eol_census(std::string_view text);

// The break bytes of a text: enough for its census, and summed piece by
// piece when the text is read in pieces that do not split a CR LF.
struct BreakCounts {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t crlf = 0;  // CR immediately followed by LF
  BreakCounts& operator+=(const BreakCounts& o) {
    lf += o.lf;
    cr += o.cr;
    crlf += o.crlf;
    return *this;
  }
};
BreakCounts count_breaks(std::string_view text);

// The census of `text` from the break counts of the same text.
EolCensus census_of(const BreakCounts& breaks, std::string_view text);

// The line breaks of `text`: every LF, CR LF and lone CR ends a line.
inline std::uint64_t break_count(std::string_view text) {
  const BreakCounts n = count_breaks(text);
  return n.lf + n.cr - n.crlf;
}

}  // namespace velisk::lines
