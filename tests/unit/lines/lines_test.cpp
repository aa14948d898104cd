/*
 * Checks line cutting and line-ending counts on small texts with known answers. The cutting tests
 * walk a text with next_line and nth_line, which both move the LineCursor they are given; the
 * census tests hold the label and counts of eol_census. In both, CR LF is one break, a CR or LF
 * alone is one too, and text after the last break is a line of its own.
 */
#include "core/lines/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::lines {
namespace {

struct LineCase {
  std::string text;
  std::vector<std::pair<std::string, std::string>> lines;  // content, terminator
};

class LinesNextLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinesNextLine, CutsAtEachBreak) {
  const LineCase& c = GetParam();
  LineCursor cur(c.text);
  std::vector<std::pair<std::string, std::string>> got;
  // A running sum of content and terminator sizes, so the lines must cover the text without gap or
  // overlap: in "x\r\ny\r\n" the second line has to start at 3.
  std::uint64_t expected_start = 0;
  while (auto l = next_line(cur)) {
    EXPECT_EQ(l->start, expected_start);
    expected_start += l->content.size() + l->terminator.size();
    got.emplace_back(l->content, l->terminator);
  }
  EXPECT_EQ(got, c.lines);
  EXPECT_FALSE(next_line(cur));  // stays at the end
}

INSTANTIATE_TEST_SUITE_P(Cases, LinesNextLine,
                         ::testing::Values(LineCase{"", {}}, LineCase{"a", {{"a", ""}}}, LineCase{"a\n", {{"a", "\n"}}},
                                           LineCase{"\n", {{"", "\n"}}},
                                           LineCase{"a\r\rb", {{"a", "\r"}, {"", "\r"}, {"b", ""}}},
                                           LineCase{"x\r\ny\r\n", {{"x", "\r\n"}, {"y", "\r\n"}}},
                                           LineCase{"x\ny\r\nz", {{"x", "\n"}, {"y", "\r\n"}, {"z", ""}}},
                                           LineCase{"a\n\r\nb\r", {{"a", "\n"}, {"", "\r\n"}, {"b", "\r"}}},
                                           LineCase{"\r", {{"", "\r"}}}, LineCase{"\n\n", {{"", "\n"}, {"", "\n"}}},
                                           // Long lines cross the sixteen-byte steps of the break search.
                                           LineCase{std::string(40, 'a') + "\r" + std::string(17, 'b') + "\n",
                                                    {{std::string(40, 'a'), "\r"}, {std::string(17, 'b'), "\n"}}},
                                           LineCase{std::string(31, 'q') + "\r\n", {{std::string(31, 'q'), "\r\n"}}}));

TEST(LinesNthLine, SkipsLinesAndReturnsTheNext) {
  const std::string text = "a\nb\r\nc\rd";
  LineCursor cur(text);
  auto l = nth_line(cur, 2);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->content, "c");
  // The two skipped lines take 2 bytes ("a\n") and 3 bytes ("b\r\n"), so "c" starts at 5.
  EXPECT_EQ(l->start, 5u);
  l = next_line(cur);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->content, "d");

  // The text has four lines, counted from zero: 3 still gives the last one, 4 runs out.
  LineCursor short_cur(text);
  EXPECT_FALSE(nth_line(short_cur, 4));
  LineCursor last(text);
  EXPECT_TRUE(nth_line(last, 3));
}

struct CensusCase {
  std::string text;
  std::string_view eol;
  std::uint64_t lines;
};

class LinesEolCensus : public ::testing::TestWithParam<CensusCase> {};

TEST_P(LinesEolCensus, LabelsAndCountsLines) {
  const auto census = eol_census(GetParam().text);
  EXPECT_EQ(eol_name(census.kind), GetParam().eol);
  EXPECT_EQ(census.lines, GetParam().lines);
}

// A text without any break is labelled LF. In "a\r\r\n" the first CR stands alone and the second
// pairs with the LF, so there are two lines of different kinds.
INSTANTIATE_TEST_SUITE_P(Cases, LinesEolCensus,
                         ::testing::Values(CensusCase{"", "LF", 0}, CensusCase{"x", "LF", 1},
                                           CensusCase{"x\n", "LF", 1}, CensusCase{"x\ny", "LF", 2},
                                           CensusCase{"\n", "LF", 1}, CensusCase{"x\r\ny\r\n", "CRLF", 2},
                                           CensusCase{"x\ny\r\nz", "mixte", 3}, CensusCase{"x\ry", "CR", 2},
                                           CensusCase{"a\rb\nc\r\n", "mixte", 3}, CensusCase{"a\r\r\n", "mixte", 2}));

TEST(LinesEolCensus, CountsEachKind) {
  const auto c = eol_census("a\nb\r\nc\rd\re");
  EXPECT_EQ(c.lf, 1u);
  EXPECT_EQ(c.crlf, 1u);
  EXPECT_EQ(c.cr, 2u);
  // Four breaks, plus the unended "e".
  EXPECT_EQ(c.lines, 5u);
}

}  // namespace
}  // namespace velisk::lines
