/*
 * Checks how a span of a record becomes the text of a cell: blanks are trimmed from both edges,
 * then enclosing quotes are removed and doubled quotes inside them become single. The returned
 * offsets are checked along with the text, since they point into the record and not into the
 * cleaned text.
 */
#include "core/split/cell_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/split/split_line.h"
#include "core/split/trim.h"

namespace velisk::split {
namespace {

// The offsets bound the trimmed cell with its quotes still on, so they can be wider than text: a
// quoted x between two blanks has text x but runs from 1 to 4.
struct CellCase {
  std::string record;
  bool quotes;
  std::string text;
  std::uint64_t start;
  std::uint64_t end;
  bool quoted;
};

class SplitCellText : public ::testing::TestWithParam<CellCase> {};

TEST_P(SplitCellText, TrimsAndUnquotes) {
  const CellCase& c = GetParam();
  const CellText got = cell_text(c.record, 0, c.record.size(), c.quotes);
  EXPECT_EQ(got.text, c.text);
  EXPECT_EQ(got.start, c.start);
  EXPECT_EQ(got.end, c.end);
  EXPECT_EQ(got.quoted, c.quoted);
}

// Blanks count by their bytes: U+2028 takes three and U+0085 two, so the y after them starts at 5.
// A lone quote cannot both open and close a cell, so it stays as text. A cell of blanks alone
// gives an empty range at its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCellText,
    ::testing::Values(
        CellCase{"  a  ", true, "a", 2, 3, false}, CellCase{"\u00A0x\u3000", true, "x", 2, 3, false},
        CellCase{"\u2028\u0085y\u202F\t", false, "y", 5, 6, false}, CellCase{"\"a\"\"b\"", true, "a\"b", 0, 6, true},
        CellCase{"\"a\"\"b\"", false, "\"a\"\"b\"", 0, 6, false}, CellCase{"\"\"", true, "", 0, 2, true},
        CellCase{"\"", true, "\"", 0, 1, false}, CellCase{" \"x\" ", true, "x", 1, 4, true},
        CellCase{"\"a\"b\"", true, "a\"b", 0, 5, true}, CellCase{"\"a\"\"\"\"b\"", true, "a\"\"b", 0, 8, true},
        CellCase{"\"a\r\nb\"", true, "a\r\nb", 0, 6, true}, CellCase{"\"ab\"c", true, "\"ab\"c", 0, 5, false},
        CellCase{"\" a \"", true, " a ", 0, 5, true}, CellCase{"  \t", true, "", 3, 3, false},
        CellCase{"", true, "", 0, 0, false}, CellCase{"\u00E9t\u00E9", true, "\u00E9t\u00E9", 0, 5, false}));

TEST(SplitCellText, WorksOnSpansOfTheRecord) {
  const std::string record = "x;  \"a;b\" ;y";
  const LineSplit s = split_line(Delimited{";", true}, record);
  ASSERT_EQ(s.cells.size(), 3u);
  // The second cell begins with two blanks after the first separator, yet start is 4 because
  // offsets count from the start of the record, not of the cell.
  const CellText c = cell_text(record, s.cells[1].start, s.cells[1].end, true);
  EXPECT_EQ(c.text, "a;b");
  EXPECT_EQ(c.start, 4u);
  EXPECT_EQ(c.end, 9u);
  EXPECT_TRUE(c.quoted);
}

TEST(SplitCellText, DoesNotTrimBrokenCharactersAtTheEdges) {
  // A span that cuts a character keeps the partial bytes rather than reading past the span.
  const std::string record =
      "\xC2\xA0"
      "a\xC2";
  const CellText c = cell_text(record, 0, record.size(), true);
  EXPECT_EQ(c.text, "a\xC2");
  EXPECT_TRUE(is_blank(" \u3000\t"));
  EXPECT_FALSE(is_blank(" \u200B "));  // a zero-width space is not White_Space
}

}  // namespace
}  // namespace velisk::split
