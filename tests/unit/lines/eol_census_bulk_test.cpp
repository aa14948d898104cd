#include <gtest/gtest.h>

#include <string>

#include "core/lines/lines.h"

namespace velisk::lines {
namespace {

// The census counted line by line, to hold the bulk count to.
EolCensus census_by_lines(std::string_view text) {
  EolCensus c;
  LineCursor cur(text);
  std::uint64_t unended = 0;
  while (auto line = next_line(cur)) {
    const std::string_view t = line->terminator;
    if (t.empty())
      ++unended;
    else if (t.size() == 2)
      ++c.crlf;
    else if (t[0] == '\n')
      ++c.lf;
    else
      ++c.cr;
  }
  c.lines = c.lf + c.crlf + c.cr + unended;
  return c;
}

// Long texts whose breaks fall on every offset, a CR LF split across blocks
// of sixteen bytes included, and texts long enough for the counters to be
// summed several times.
TEST(LinesEolCensusBulk, CountsAsTheLinesDo) {
  const std::string pieces[] = {"\n", "\r", "\r\n", "\n\r", "\r\r\n", "ab", "x"};
  std::uint64_t seed = 12345;
  for (const std::size_t length : {15, 16, 17, 31, 33, 100, 4097, 70000}) {
    for (int round = 0; round < 8; ++round) {
      std::string text;
      while (text.size() < static_cast<std::size_t>(length)) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        text += pieces[(seed >> 33) % std::size(pieces)];
      }
      const EolCensus want = census_by_lines(text);
      const EolCensus got = eol_census(text);
      ASSERT_EQ(got.lf, want.lf) << length << " " << round;
      ASSERT_EQ(got.crlf, want.crlf);
      ASSERT_EQ(got.cr, want.cr);
      ASSERT_EQ(got.lines, want.lines);
      // The breaks alone, as the record cutter counts a stretch's lines.
      ASSERT_EQ(break_count(text), want.lf + want.crlf + want.cr);
      // The break bits of every window, the last ones cut short by the text's end.
      for (std::size_t at = 0; at < text.size(); at += 1 + at % 61) {
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < 64 && at + k < text.size(); ++k)
          if (text[at + k] == '\n' || text[at + k] == '\r') bits |= std::uint64_t{1} << k;
        ASSERT_EQ(break_bits(text, at), bits) << at;
      }
    }
  }
  // Only one kind of break, many times over: the byte counters must not wrap.
  const std::string crlf_only(100000, 'a');
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "\r\n";
  EXPECT_EQ(eol_census(text).crlf, 20000u);
  EXPECT_EQ(eol_census(text).kind, EolKind::CrLf);
  EXPECT_EQ(eol_census(crlf_only + "\r").kind, EolKind::Cr);
  EXPECT_EQ(eol_census(crlf_only).lines, 1u);
  std::string lf_only;
  for (int i = 0; i < 50000; ++i) lf_only += "ab\n";
  EXPECT_EQ(eol_census(lf_only).lf, 50000u);
  EXPECT_EQ(eol_census(lf_only).lines, 50000u);
  std::string dense(70000, '\n');
  EXPECT_EQ(eol_census(dense).lf, 70000u);
  std::string dense_cr(70001, '\r');
  EXPECT_EQ(eol_census(dense_cr).cr, 70001u);
}

}  // namespace
}  // namespace velisk::lines
