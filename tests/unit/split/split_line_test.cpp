/*
 * Runs split_line over small records and checks the cells, the separators and the open-quote flag
 * it reports. One parameterised test holds the checks and three tables feed it: text delimiters,
 * runs of blanks and fixed character positions. Spans are byte offsets into the record, so
 * pieces() cuts them out as strings for comparison. Two single tests then cover a reused output
 * object and exact offsets.
 */
#include "core/split/split_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::split {
namespace {

// A span is half-open: end is one past its last byte. Equal offsets give an empty string, so a
// zero-width separator still counts as an entry.
std::vector<std::string> pieces(std::string_view record, const std::vector<Span>& spans) {
  std::vector<std::string> out;
  for (const Span& s : spans) out.emplace_back(record.substr(s.start, s.end - s.start));
  return out;
}

struct SplitCase {
  std::string name;
  SplitShape split_shape;
  std::string record;
  std::vector<std::string> cells;
  std::vector<std::string> separators;
  bool open_quote = false;
};

// The tables have no name generator, so GoogleTest only numbers the cases; this printed name tells
// which one failed.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }

class SplitLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, CutsCellsAndSeparators) {
  const SplitCase& c = GetParam();
  const LineSplit got = split_line(c.split_shape, c.record);
  EXPECT_EQ(pieces(c.record, got.cells), c.cells);
  EXPECT_EQ(pieces(c.record, got.separators), c.separators);
  EXPECT_EQ(got.separators.size() + 1, got.cells.size());
  EXPECT_EQ(got.open_quote, c.open_quote);
  // The two shorter functions must agree with the full split for each shape and record in the
  // tables.
  EXPECT_EQ(count_fields(c.split_shape, c.record), got.cells.size());
  EXPECT_EQ(ends_in_open_quote(c.split_shape, c.record), got.open_quote);
  // Cells and separators tile the record in order (the spaces form trims its ends).
  for (std::size_t i = 0; i + 1 < got.cells.size(); ++i) {
    // "a b  c" under Spaces{2} gives cells 0-3 and 5-6 around the separator 3-5, so neighbours
    // share offsets.
    EXPECT_EQ(got.cells[i].end, got.separators[i].start);
    EXPECT_EQ(got.separators[i].end, got.cells[i + 1].start);
  }
}

const Delimited kSemiQ{";", true};
const Delimited kSemi{";", false};
const Delimited kCommaQ{",", true};
const Delimited kTabQ{"\t", true};

// With quoting on, a quote opens a quoted cell only at the cell's start or after blanks; elsewhere
// it is text. Quotes and blanks stay in the cell as written, but a blank that begins a separator
// cuts at once. Separators match from the left: "a::b:::c" is cut at bytes 1 and 4, which leaves
// ":c".
INSTANTIATE_TEST_SUITE_P(
    Delimited, SplitLine,
    ::testing::Values(
        SplitCase{"QuotedCellHoldsSeparator", kSemiQ, "x;\"a;b\";y", {"x", "\"a;b\"", "y"}, {";", ";"}},
        SplitCase{"QuotesOffCutsInsideQuotes", kSemi, "\"a;b\"", {"\"a", "b\""}, {";"}},
        SplitCase{"DoubledQuotesStayInCell", kSemiQ, "\"a\"\"b\";c", {"\"a\"\"b\"", "c"}, {";"}},
        SplitCase{"LeadingTabIsSeparator", kTabQ, "\ta", {"", "a"}, {"\t"}},
        SplitCase{"BlanksBeforeTabSeparator", kTabQ, "  \t\"a\"", {"  ", "\"a\""}, {"\t"}},
        SplitCase{"UnclosedQuoteTakesRest", kSemiQ, "\"abc;def", {"\"abc;def"}, {}, true},
        SplitCase{"UnclosedQuoteAfterCells", kSemiQ, "x;\"a;b", {"x", "\"a;b"}, {";"}, true},
        SplitCase{"LoneQuoteIsOpen", kSemiQ, "x;\"", {"x", "\""}, {";"}, true},
        SplitCase{"TrailingSeparatorGivesEmptyCell", kCommaQ, "a,", {"a", ""}, {","}},
        SplitCase{"EmptyRecordOneEmptyCell", kCommaQ, "", {""}, {}},
        SplitCase{"QuoteInsideUnquotedCellIsText", kSemiQ, "ab\"c;d", {"ab\"c", "d"}, {";"}},
        SplitCase{"TextAfterClosingQuoteStays", kSemiQ, "\"ab\"c;d", {"\"ab\"c", "d"}, {";"}},
        SplitCase{"BlanksBeforeQuote", kSemiQ, "x;  \"a;b\" ;y", {"x", "  \"a;b\" ", "y"}, {";", ";"}},
        SplitCase{"BlankAtEndGivesUpLook", kSemiQ, "a; ", {"a", " "}, {";"}},
        SplitCase{"BlankWhereSeparatorBegins", Delimited{" ", true}, "a  \"b c\"", {"a", "", "\"b c\""}, {" ", " "}},
        SplitCase{"MultiByteSeparator", Delimited{"::", true}, "a::b:::c", {"a", "b", ":c"}, {"::", "::"}},
        SplitCase{"EmptyQuotedCell", kSemiQ, "x;\"\"", {"x", "\"\""}, {";"}},
        SplitCase{"FourQuotes", kSemiQ, "\"\"\"\";z", {"\"\"\"\"", "z"}, {";"}},
        SplitCase{"LineBreakInsideQuotes", kSemiQ, "x;\"a\r\nb\";y", {"x", "\"a\r\nb\"", "y"}, {";", ";"}},
        SplitCase{"QuoteAfterLetterIsNotOpening", kSemiQ, "a\"b;c\"", {"a\"b", "c\""}, {";"}},
        SplitCase{"EmptyDelimiterReadsAsTab", Delimited{"", false}, "a\tb", {"a", "b"}, {"\t"}}));

// A run of blanks separates when it reaches the minimum length or holds a tab, and the whole run
// is one separator. Blanks at the ends belong to no cell, so an all-blank record gives one empty
// cell. A minimum of 0 acts as 1.
INSTANTIATE_TEST_SUITE_P(
    SpacesForm, SplitLine,
    ::testing::Values(SplitCase{"ShortRunStaysInCell", Spaces{2}, "a b  c", {"a b", "c"}, {"  "}},
                      SplitCase{"TabAlwaysSeparates", Spaces{2}, "a\tb", {"a", "b"}, {"\t"}},
                      SplitCase{"TrimmedEnds", Spaces{2}, "  a  b ", {"a", "b"}, {"  "}},
                      SplitCase{"AllBlank", Spaces{2}, " \t ", {""}, {}}, SplitCase{"Empty", Spaces{1}, "", {""}, {}},
                      SplitCase{"MinOne", Spaces{1}, "a b", {"a", "b"}, {" "}},
                      SplitCase{"RunWithTabUnderMin", Spaces{3}, "a  \t b", {"a", "b"}, {"  \t "}},
                      SplitCase{"MinZeroIsOne", Spaces{0}, "a b", {"a", "b"}, {" "}},
                      SplitCase{"OtherWhiteSpaceIsText", Spaces{1}, "a\u00A0b c", {"a\u00A0b", "c"}, {" "}}));

INSTANTIATE_TEST_SUITE_P(
    FixedForm, SplitLine,
    ::testing::Values(SplitCase{"PositionBeyondEndIgnored", Fixed{{3, 10}}, "abcde", {"abc", "de"}, {""}},
                      SplitCase{"CountsCharacters", Fixed{{1}}, "\u00E9ab", {"\u00E9", "ab"}, {""}},
                      SplitCase{"AccentedRun",
                                Fixed{{2, 4}},
                                "\u00E9\u00E9\u00E9\u00E9\u00E9",
                                {"\u00E9\u00E9", "\u00E9\u00E9", "\u00E9"},
                                {"", ""}},
                      SplitCase{"FourByteCharacters", Fixed{{1}}, "\U0001F600x", {"\U0001F600", "x"}, {""}},
                      SplitCase{"PositionAtLengthIgnored", Fixed{{5}}, "abcde", {"abcde"}, {}},
                      SplitCase{"NoPositions", Fixed{{}}, "abc", {"abc"}, {}},
                      SplitCase{"EmptyRecord", Fixed{{1, 2}}, "", {""}, {}},
                      SplitCase{"CellsNotTrimmed", Fixed{{2}}, " a b", {" a", " b"}, {""}},
                      SplitCase{"ZeroAndRepeatsSkipped", Fixed{{0, 2, 2, 1, 3}}, "abcd", {"ab", "c", "d"}, {"", ""}}));

// Each call must replace what the last one left in out: four cells shrink to one, the three
// separators go, and the flag set by the unclosed quote is cleared again.
TEST(SplitLine, ReusesTheCallersLists) {
  LineSplit out;
  split_line(kCommaQ, "a,b,c,d", out);
  ASSERT_EQ(out.cells.size(), 4u);
  split_line(kCommaQ, "\"x", out);
  EXPECT_EQ(out.cells.size(), 1u);
  EXPECT_TRUE(out.separators.empty());
  EXPECT_TRUE(out.open_quote);
  split_line(kCommaQ, "y", out);
  EXPECT_FALSE(out.open_quote);
}

// Position 10 adds no separator, and the one at 3 starts and ends where the second cell begins.
TEST(SplitLine, FixedSeparatorsAreZeroWidthAtTheCut) {
  const LineSplit got = split_line(Fixed{{3, 10}}, "abcde");
  ASSERT_EQ(got.separators.size(), 1u);
  EXPECT_EQ(got.separators[0], (Span{3, 3}));
  EXPECT_EQ(got.cells[1], (Span{3, 5}));
}

}  // namespace
}  // namespace velisk::split
