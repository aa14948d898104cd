/*
 * Checks how a text is cut into records, where a quoted cell may carry a record over several
 * lines. A slow reference applies the joining rule by splitting each candidate again from its
 * start, and the hand-written cases are run through both it and the real cutter. That makes the
 * reference fit to judge the random texts, for which no expected records are written. The
 * remaining tests cover the fifty-line limit, the record reader with and without cells, and large
 * inputs whose quotes do not close in time.
 */
#include "core/split/records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/split/cell_text.h"
#include "core/split/split_line.h"

namespace velisk::split {
namespace {

// Holds its own strings, so expected records can be written as literals and compared field by
// field. The line number counts from 1 and is that of the record's first line.
struct Rec {
  std::string text;
  std::string terminator;
  std::uint64_t line_no;
  bool operator==(const Rec&) const = default;
};

// PrintToString escapes line breaks, so a failure shows whether a terminator was LF or CRLF
// instead of printing it raw.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << ::testing::PrintToString(r.text) << ", " << ::testing::PrintToString(r.terminator) << ", "
            << r.line_no << "}";
}

std::vector<Rec> owned(const std::vector<SplitRecord>& records) {
  std::vector<Rec> out;
  for (const auto& r : records) out.push_back({std::string(r.text), std::string(r.terminator), r.line_no});
  return out;
}

// The joining rule read literally: re-split the growing candidate from its start.
std::vector<SplitRecord> plain_split_records(std::string_view text, const SplitShape& split_shape) {
  // All lines are gathered first because the rule looks ahead, and a failed join has to go back to
  // the line after the first.
  std::vector<lines::Line> all;
  lines::LineCursor cur(text);
  while (auto l = lines::next_line(cur)) all.push_back(*l);
  const bool join = joins_quoted_lines(split_shape);
  std::vector<SplitRecord> out;
  std::size_t i = 0;
  while (i < all.size()) {
    const lines::Line& first = all[i];
    bool joined = false;
    if (join && split_line(split_shape, first.content).open_quote) {
      // The limit counts the lines after the first, so a joined record can span kMaxJoinedLines +
      // 1 lines.
      for (std::size_t k = 1; k <= kMaxJoinedLines && i + k < all.size(); ++k) {
        const lines::Line& last = all[i + k];
        // The candidate keeps the breaks between its lines but leaves out the last terminator,
        // which is stored apart. For the case QuoteOverTwoLines, the second line starts at 3 and
        // has 4 bytes, so the candidate is the first 7 bytes of the text.
        const auto candidate = text.substr(first.start, last.start + last.content.size() - first.start);
        // The first line that leaves no quote open ends the record, so the shortest join wins. A
        // line that closes one quote and opens another does not end it.
        if (!split_line(split_shape, candidate).open_quote) {
          out.push_back({candidate, last.terminator, i + 1});
          i += k + 1;
          joined = true;
          break;
        }
      }
    }
    // When no line within reach closes the quote, just the first line is given out. The lines
    // tried with it are not used up: each can still begin a record of its own.
    if (!joined) {
      out.push_back({first.content, first.terminator, i + 1});
      ++i;
    }
  }
  return out;
}

const Delimited kCommaQ{",", true};
const Delimited kSemiQ{";", true};

struct RecordsCase {
  std::string name;
  SplitShape split_shape;
  std::string text;
  std::vector<Rec> records;
};

// Lets a failing case be reported by its name instead of by the whole parameter.
std::ostream& operator<<(std::ostream& os, const RecordsCase& c) { return os << c.name; }

class SplitRecords : public ::testing::TestWithParam<RecordsCase> {};

TEST_P(SplitRecords, CutsRecords) {
  const RecordsCase& c = GetParam();
  EXPECT_EQ(owned(split_records(c.text, c.split_shape)), c.records);
  EXPECT_EQ(owned(plain_split_records(c.text, c.split_shape)), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRecords,
    ::testing::Values(
        RecordsCase{"Empty", kCommaQ, "", {}}, RecordsCase{"OneLineWithBreak", kCommaQ, "a\n", {{"a", "\n", 1}}},
        RecordsCase{"OneLineNoBreak", kCommaQ, "a", {{"a", "", 1}}},
        RecordsCase{"QuoteOverTwoLines", kCommaQ, "\"a\nb\",c\nd", {{"\"a\nb\",c", "\n", 1}, {"d", "", 3}}},
        RecordsCase{"CrLfInsideQuotes", kSemiQ, "x;\"a\r\nb\";y\r\nz", {{"x;\"a\r\nb\";y", "\r\n", 1}, {"z", "", 3}}},
        RecordsCase{"QuotesOffNoJoining", Delimited{",", false}, "\"a\nb\"", {{"\"a", "\n", 1}, {"b\"", "", 2}}},
        RecordsCase{"SpacesNeverJoin", Spaces{2}, "\"a\nb\"", {{"\"a", "\n", 1}, {"b\"", "", 2}}},
        RecordsCase{"TextEndsBeforeClose", kCommaQ, "\"a\nb", {{"\"a", "\n", 1}, {"b", "", 2}}},
        RecordsCase{"CloseThenReopen", kCommaQ, "\"a\nb\",\"c\nd\"\ne", {{"\"a\nb\",\"c\nd\"", "\n", 1}, {"e", "", 4}}},
        RecordsCase{"StrayQuotesPairUp", kCommaQ, "\"a\n\"a\n\"a\n\"a", {{"\"a\n\"a", "\n", 1}, {"\"a\n\"a", "", 3}}},
        RecordsCase{"QuoteInsideUnquotedCell", kCommaQ, "a\"b\nc", {{"a\"b", "\n", 1}, {"c", "", 2}}},
        RecordsCase{"BlankLinesInsideQuotes", kCommaQ, "\"a\n\n\r\nb\"\n", {{"\"a\n\n\r\nb\"", "\n", 1}}}));

TEST(SplitRecords, CellTextKeepsTheLineBreak) {
  const std::string text = "x;\"a\r\nb\";y\r\n";
  const auto records = split_records(text, kSemiQ);
  ASSERT_EQ(records.size(), 1u);
  const LineSplit s = split_line(kSemiQ, records[0].text);
  ASSERT_EQ(s.cells.size(), 3u);
  EXPECT_EQ(cell_text(records[0].text, s.cells[1].start, s.cells[1].end, true).text, "a\r\nb");
}

std::string lines_of(const std::string& line, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += line + "\n";
  return out;
}

TEST(SplitRecords, UnclosedQuoteOverSixtyLinesStandsAlone) {
  const std::string text = "\"open,a\n" + lines_of("plain,b", 60);
  const auto records = split_records(text, kCommaQ);
  ASSERT_EQ(records.size(), 61u);
  EXPECT_EQ(records[0].text, "\"open,a");
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].line_no, i + 1);
}

TEST(SplitRecords, JoinsAtMostFiftyFollowingLines) {
  // Closing on the 50th following line joins; on the 51st it does not.
  const std::string joined = "\"a\n" + lines_of("b", 49) + "c\"\nd\n";
  const auto r1 = split_records(joined, kCommaQ);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[1].text, "d");
  EXPECT_EQ(r1[1].line_no, 52u);

  const std::string too_far = "\"a\n" + lines_of("b", 50) + "c\"\nd\n";
  const auto r2 = split_records(too_far, kCommaQ);
  EXPECT_EQ(r2.size(), 53u);
  EXPECT_EQ(r2[0].text, "\"a");
  EXPECT_EQ(owned(r2), owned(plain_split_records(too_far, kCommaQ)));
}

TEST(SplitRecords, ReaderGivesTheSameRecordsAndCells) {
  const std::string text = "\"a\nb\",c\nd,\"e\r\n\"\"f\n\"open,g\nh";
  for (const SplitShape& split_shape :
       {SplitShape(kCommaQ), SplitShape(Delimited{",", false}), SplitShape(Spaces{1}), SplitShape(Fixed{{1, 3}})}) {
    RecordReader reader(text, split_shape);
    std::vector<SplitRecord> got;
    while (auto r = reader.next()) got.push_back(*r);
    EXPECT_EQ(got, split_records(text, split_shape));

    RecordReader with_cells(text, split_shape);
    // The same LineSplit serves the whole loop, so cells or an open quote left over from the
    // record before would show up as a difference.
    LineSplit cells;
    std::size_t i = 0;
    while (auto r = with_cells.next(cells)) {
      ASSERT_LT(i, got.size());
      EXPECT_EQ(*r, got[i]);
      const LineSplit expected = split_line(split_shape, r->text);
      EXPECT_EQ(cells.cells, expected.cells);
      EXPECT_EQ(cells.separators, expected.separators);
      EXPECT_EQ(cells.open_quote, expected.open_quote);
      ++i;
    }
    // Catches a reader that stops early when it is asked for cells, which the comparisons inside
    // the loop would miss.
    EXPECT_EQ(i, got.size());
  }
}

// Random texts over the bytes that matter to the cutter, against the literal rule.
TEST(SplitRecords, IncrementalJoiningMatchesTheRule) {
  std::mt19937 rng(20240611);
  // Repeated characters are drawn more often: three of the fifteen are quotes and two are line
  // feeds, so short texts still have many joins, both finished and failed.
  const std::string alphabet = "aab,,;\"\"\"  \t\n\n\r";
  // The separators include a blank, a tab, one of two bytes and the line feed itself, which in a
  // joined candidate can also stand between its lines.
  const std::vector<SplitShape> specs = {Delimited{",", true},  Delimited{";;", true}, Delimited{" ", true},
                                         Delimited{"\t", true}, Delimited{"\n", true}, Delimited{",", false}};
  for (int round = 0; round < 4000; ++round) {
    std::string text(rng() % 120, 'a');
    for (char& ch : text) ch = alphabet[rng() % alphabet.size()];
    for (const auto& split_shape : specs) {
      ASSERT_EQ(owned(split_records(text, split_shape)), owned(plain_split_records(text, split_shape)))
          << ::testing::PrintToString(text);
    }
  }
}

// Many lines per record window: every line reopens a quote that the next closes.
TEST(SplitRecords, IncrementalJoiningMatchesTheRuleOnLongWindows) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::string text;
    // Between 40 and 119 lines, so some texts fit inside one joining window and others go well
    // past it.
    const int n = 40 + static_cast<int>(rng() % 80);
    for (int i = 0; i < n; ++i) {
      switch (rng() % 4) {
        case 0: text += "b\",c,\"d\n"; break;
        case 1: text += "plain,x\n"; break;
        case 2: text += "\"\"\"\",y\r\n"; break;
        default: text += "\"q\n"; break;
      }
    }
    ASSERT_EQ(owned(split_records(text, kCommaQ)), owned(plain_split_records(text, kCommaQ)));
  }
}

// Long runs of lines that reopen a quote, with rare lines that close one: the fifty-line
// windows of successive records overlap, succeed and fail.
TEST(SplitRecords, IncrementalJoiningMatchesTheRuleOnOverlappingWindows) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int n = 150 + static_cast<int>(rng() % 250);
    // One line in 20 to 79 is of the first closing kind, which puts the usual distance between
    // them on both sides of the fifty-line limit. Some windows therefore find their end and others
    // run out.
    const auto closer_odds = 20 + rng() % 60;
    for (int i = 0; i < n; ++i) {
      const auto pick = rng() % closer_odds;
      if (pick == 0) {
        text += "x\",y\n";  // closes an open cell and stays closed
      } else if (pick == 1) {
        text += "\"fresh\n";  // opens alone; closes an open cell, then reopens
      } else if (pick < 4) {
        text += "plain\r\n";
      } else {
        text += "b\",c,\"d\n";  // closes and reopens
      }
    }
    ASSERT_EQ(owned(split_records(text, kCommaQ)), owned(plain_split_records(text, kCommaQ))) << round;
  }
}

// Every line closes the previous line's quote and opens a new one, so no window of fifty
// lines ever closes: each line is tried against the fifty after it, and stands alone.
TEST(SplitRecords, HostileReopeningLinesStandAlone) {
  const std::string text = lines_of("b\",c,\"d", 20000);
  const auto records = split_records(text, kCommaQ);
  ASSERT_EQ(records.size(), 20000u);
  EXPECT_EQ(records.back().line_no, 20000u);
  EXPECT_EQ(records[123].text, "b\",c,\"d");
}

TEST(SplitRecords, HostileLongOpenLine) {
  // The lone quote that would close the cell is the 51st line after the first, one too far, so all
  // 52 lines stand alone. Splitting each candidate again from its start would read the megabyte of
  // the first line once for each line tried.
  const std::string text = "\"" + std::string(1 << 20, 'x') + "\n" + lines_of(std::string(1000, 'y'), 50) + "\"\n";
  const auto records = split_records(text, kCommaQ);
  ASSERT_EQ(records.size(), 52u);
  EXPECT_EQ(records[0].text.size(), 1u + (1u << 20));
}

}  // namespace
}  // namespace velisk::split
