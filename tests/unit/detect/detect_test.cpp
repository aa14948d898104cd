/*
 * Checks how a field separator is guessed from sample lines, scored, and then used to cut a text
 * into records. The tests climb from picking the most frequent field count, through choosing a
 * separator with a confidence, to the full result with its records, header index and split shape.
 * The separator cases pair a generated text with an exact score, so the numbers of repeated lines
 * are chosen for the ratio they give. Settings come from two small builders, one leaving the
 * separator automatic and one fixing a comma without quotes.
 */
#include "core/detect/detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::detect {
namespace {

using config::Separator;
using config::SplitConfig;

SplitConfig automatic(bool quotes = true, std::uint64_t skip = 0, bool header = false) {
  SplitConfig c;
  c.separator = config::SepAuto{};
  c.quotes = quotes;
  c.skip_lines = skip;
  c.has_header = header;
  return c;
}

std::string repeat(const std::string& line, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += line + "\n";
  return out;
}

struct FrequentCase {
  std::vector<std::uint64_t> counts;
  // Value first, then how often it occurs: {3, 3, 4, 4} gives {4, 2}, because 3 and 4 both occur
  // twice and the larger wins the tie. Size matters only on a tie, so {0, 0, 7} gives {0, 2}. An
  // empty list gives the value 1 with no occurrence.
  Frequency expected;
};

class DetectMostFrequent : public ::testing::TestWithParam<FrequentCase> {};

TEST_P(DetectMostFrequent, LargerValueWinsTies) { EXPECT_EQ(most_frequent(GetParam().counts), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, DetectMostFrequent,
                         ::testing::Values(FrequentCase{{3, 3, 4, 4}, {4, 2}}, FrequentCase{{}, {1, 0}},
                                           FrequentCase{{1}, {1, 1}}, FrequentCase{{5, 2, 2}, {2, 2}},
                                           FrequentCase{{1000, 3, 1000}, {1000, 2}}, FrequentCase{{2, 300}, {300, 1}},
                                           FrequentCase{{0, 0, 7}, {0, 2}},
                                           FrequentCase{{std::uint64_t{1} << 40, 255, 256, 256}, {256, 2}}));

struct DetectCase {
  std::string name;
  std::string text;
  SplitConfig settings;
  Separator separator;
  // Compared with exact float equality, so a case writes the quotient of line counts, such as
  // 185.0f / 200.0f, rather than a rounded decimal.
  float confidence;
};

std::ostream& operator<<(std::ostream& os, const DetectCase& c) { return os << c.name; }

class DetectSeparator : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectSeparator, ChoosesAndScores) {
  const DetectCase& c = GetParam();
  const DetectedSplit got = detect_separator(c.text, c.settings);
  EXPECT_EQ(got.separator, c.separator);
  EXPECT_EQ(got.confidence, c.confidence);
  // The expected shape follows the configured quotes, which can differ from the way fields are
  // counted while guessing.
  EXPECT_EQ(got.split_shape, *split::resolve_separator(c.separator, c.settings.quotes));
}

SplitConfig explicit_comma() {
  SplitConfig c;
  c.separator = config::SepComma{};
  c.quotes = false;
  return c;
}

const Separator kTab = config::SepTab{};
const Separator kSemi = config::SepSemicolon{};
const Separator kPipe = config::SepPipe{};
const Separator kComma = config::SepComma{};
const Separator kSpaces2 = config::SepSpaces{2};
const Separator kSpaces1 = config::SepSpaces{1};

// In StrictlyGreaterWins tab gives two fields on 16 of 20 lines and semicolon on 17, so 0.85 beats
// 0.8. In EqualRatioKeepsEarlier pipe and comma both reach 8 of 10 and pipe stays.
// AtThresholdChosenAtOnce takes tab at 0.9 although semicolon would reach 1.0.
// PhysicalLinesNotJoined holds 20 physical lines, ten of them with two fields, hence 0.5.
// QuotedCellCountsAsOneField turns quotes off, yet the semicolon inside the quotes is not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectSeparator,
    ::testing::Values(
        DetectCase{"ExplicitOnEmptyText", "", explicit_comma(), kComma, 1.0f},
        DetectCase{"ExplicitIgnoresText", repeat("a;b", 10), explicit_comma(), kComma, 1.0f},
        DetectCase{"EmptyText", "", automatic(), kSpaces2, 0.0f},
        DetectCase{"OnlyBlankLinesRead", repeat(" \u00A0", 300) + repeat("a;b", 10), automatic(), kSpaces2, 0.0f},
        DetectCase{"ShareOfAgreeingLines", repeat("a;b;c", 185) + repeat("abc", 15), automatic(), kSemi,
                   185.0f / 200.0f},
        DetectCase{"TabBeforeSemicolon", repeat("a\tb;c", 20), automatic(), kTab, 1.0f},
        DetectCase{"NothingSplits", repeat("abc", 20), automatic(), kSpaces2, 0.0f},
        DetectCase{"EqualRatioKeepsEarlier", repeat("a|b,c", 8) + repeat("x|y|z,w,v", 2), automatic(), kPipe, 0.8f},
        DetectCase{"StrictlyGreaterWins", repeat("a\tb;c", 16) + repeat("a;b", 1) + repeat("a\tb\tc;d;e;f", 3),
                   automatic(), kSemi, 17.0f / 20.0f},
        DetectCase{"AtThresholdChosenAtOnce", repeat("a\tb;c", 9) + repeat("ab;c", 1), automatic(), kTab, 0.9f},
        DetectCase{"QuotedCellCountsAsOneField", repeat("\"a;b\";c", 5) + repeat("d;e", 5), automatic(false), kSemi,
                   1.0f},
        DetectCase{"SkippedLinesAreNotRead", repeat("a;b", 5) + repeat("a,b", 10), automatic(true, 5), kComma, 1.0f},
        DetectCase{"SampleOfTwoHundred", repeat("a\tb", 200) + repeat("a;b;c;d", 100), automatic(), kTab, 1.0f},
        DetectCase{"BlankLinesLeftOut", repeat("a;b", 10) + repeat("", 50), automatic(), kSemi, 1.0f},
        DetectCase{"SpacesMinTwo", repeat("a  b  c", 10), automatic(), kSpaces2, 1.0f},
        DetectCase{"SpacesMinOne", repeat("a b c", 10), automatic(), kSpaces1, 1.0f},
        DetectCase{"PhysicalLinesNotJoined", repeat("\"a;b\nc\";d", 10), automatic(), kSemi, 0.5f}));

TEST(DetectSeparator, SampleIsTakenFromThreeHundredLines) {
  // 250 blank lines leave 50 lines to score; lines after the 300th are never read.
  const std::string text = repeat("", 250) + repeat("a;b", 50) + repeat("a,b,c", 200);
  const DetectedSplit got = detect_separator(text, automatic());
  EXPECT_EQ(got.separator, kSemi);
  EXPECT_EQ(got.confidence, 1.0f);
}

TEST(DetectSeparator, UsesTheUsersQuotesForTheSpec) {
  const DetectedSplit got = detect_separator(repeat("a;b", 3), automatic(false));
  EXPECT_EQ(got.split_shape, split::SplitShape(split::Delimited{";", false}));
}

TEST(DetectAndSplit, JoinsQuotedRecordsWithTheDetectedSpec) {
  const std::string text = "h1;h2\n\"a\nb\";c\nd;e\n";
  const SplitResult r = detect_and_split(text, automatic(true, 0, true));
  EXPECT_EQ(r.separator, kSemi);
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[1].text, "\"a\nb\";c");
  EXPECT_EQ(r.records[2].line_no, 4u);
  EXPECT_EQ(r.header_index, std::optional<std::uint64_t>(0));
  EXPECT_EQ(r.split_shape, split::SplitShape(split::Delimited{";", true}));
}

TEST(DetectAndSplit, HeaderIsFirstNonBlankRecordFromSkip) {
  const std::string text = "x;y\nz;w\n \u3000\nh;i\nd;e\n";
  SplitResult r = detect_and_split(text, automatic(true, 2, true));
  // Index 2 holds a space and an ideographic space, which count as blank, so the header moves on
  // to index 3. The index is into the whole record list, not relative to the skip.
  EXPECT_EQ(r.header_index, std::optional<std::uint64_t>(3));

  // Skipping 5 passes all five records, so no record is left to be the header.
  r = detect_and_split(text, automatic(true, 5, true));
  EXPECT_FALSE(r.header_index);
  r = detect_and_split(text, automatic(true, 2, false));
  EXPECT_FALSE(r.header_index);
}

TEST(DetectAndSplit, SkipCountsRecordsForTheHeader) {
  // Lines 1-2 form one record, so skipping 2 records passes line 3 too.
  const std::string text = "\"a\nb\";c\nskip;me\nh;i\nd;e\n";
  SplitConfig s = automatic(true, 2, true);
  // With an explicit separator nothing is guessed, which is why the confidence below is 1.0.
  s.separator = config::SepSemicolon{};
  const SplitResult r = detect_and_split(text, s);
  ASSERT_EQ(r.records.size(), 4u);
  EXPECT_EQ(r.header_index, std::optional<std::uint64_t>(2));
  EXPECT_EQ(r.records[2].text, "h;i");
  EXPECT_EQ(r.confidence, 1.0f);
}

TEST(DetectAndSplit, ReusedResultHoldsOnlyTheLastText) {
  SplitResult r;
  detect_and_split("h;i\na;b\n", automatic(true, 0, true), r);
  ASSERT_EQ(r.records.size(), 2u);
  // The second text is shorter and has no header, so a record or header index left over from the
  // first call would show in the checks below.
  detect_and_split("x,y\n", automatic(true, 0, false), r);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_FALSE(r.header_index);
  EXPECT_EQ(r.separator, kComma);
}

TEST(DetectAndSplit, EmptyTextHasNoRecords) {
  const SplitResult r = detect_and_split("", automatic(true, 0, true));
  EXPECT_TRUE(r.records.empty());
  EXPECT_FALSE(r.header_index);
  EXPECT_EQ(r.separator, kSpaces2);
  EXPECT_EQ(r.confidence, 0.0f);
}

}  // namespace
}  // namespace velisk::detect
