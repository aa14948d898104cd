/*
 * Drives the text pass over small documents and compares the output text, counts, reported places
 * and progress messages with values written out in tables of cases. Small helpers build the
 * settings, and a Fixture supplies the cancel flag, clock, channel, reporter and mapping table of
 * a run. The table keeps what a run gave out, so cases that compare numbering take a fixture each.
 * Cancel is raised from inside the pass, by a channel callback that sets the flag when a chosen
 * message arrives. Later tests also cut the output again to check that written cells read back as
 * meant.
 */
#include "core/pass/text_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/replies/progress_json.h"
#include "core/detect/detect.h"
#include "core/engine/replace_value.h"
#include "core/export/output_records.h"
#include "core/split/cell_text.h"
#include "core/split/split_line.h"

namespace velisk::engine {
namespace {

using config::ColumnRule;
using config::Mode;
using pass::PassError;
using pass::PassOutput;
using pass::PassResult;
using pass::run_text_pass;

// A constant seed, so that two separate tables derive the same replacement for the same value; the
// test of derived modes compares two such tables.
Seed test_seed() {
  Seed s;
  s.fill(7);
  return s;
}

// Every reading is a second after the one before, so every call may send.
class SteppingClock final : public ProgressClock {
 public:
  MonotonicTime now() const override { return t += std::chrono::seconds(1); }
  // Mutable because now() is const in the interface and still has to move the time at each
  // reading.
  mutable MonotonicTime t = MonotonicTime{} + std::chrono::hours(1);
};

class RecordingChannel final : public ProgressChannel {
 public:
  // The event is stored before the callback runs, so a callback that looks at sent.size() counts
  // the message being sent. A flag it sets is seen by the pass at its next check, once this call
  // has returned.
  void send(ProgressEvent event) override {
    sent.push_back(replies::progress_json(event));
    if (on_send) on_send(*this);
  }
  std::vector<std::string> sent;
  std::function<void(RecordingChannel&)> on_send;
};

// The reporter is built from the flag, channel and clock, and members are initialised in the order
// they are declared, so it has to stay below those three. Tests change the flag and the callback
// after construction, and the reporter works with the changed ones.
struct Fixture {
  std::atomic<bool> cancel{false};
  SteppingClock clock;
  RecordingChannel channel;
  ProgressReporter reporter{cancel, channel, clock};
  MappingTable table{test_seed()};

  PassResult run(std::string_view text, const config::AnonConfig& config) {
    return run_text_pass(text, config, table, reporter);
  }
  // A helper that returns a value can't use ASSERT, which needs a void function. A failed run is
  // recorded here and gives an empty output, so the caller's own comparisons still run and may
  // fail as well.
  PassOutput run_ok(std::string_view text, const config::AnonConfig& config) {
    PassResult r = run(text, config);
    EXPECT_TRUE(r.ok());
    return r.ok() ? std::move(r).value() : PassOutput{};
  }
};

ColumnRule col(std::uint64_t index, Mode mode) { return ColumnRule{index, std::nullopt, std::move(mode)}; }
// Numbering from 1 with the given text in front: num("P_") issues P_1, then P_2.
Mode num(std::string text) { return config::ModeNumbering{std::move(text), 1}; }
Mode fixed(std::string value) { return config::ModeFixed{std::move(value)}; }

// The flags here come as header, quotes, skip, while SplitConfig takes header, skip, quotes. A
// bool and an integer convert to each other, so arguments given in the wrong order may compile
// without an error.
config::AnonConfig settings(config::Separator separator, std::vector<ColumnRule> columns, bool header = false,
                            bool quotes = false, std::uint64_t skip = 0) {
  config::AnonConfig c;
  c.split = config::SplitConfig{std::move(separator), header, skip, quotes};
  c.columns = std::move(columns);
  return c;
}

// The tables fill this by position: {3, 2, 0, 0, 2} reads as three data records, two cells
// replaced, none cleared, none deleted and two new table entries. A new field in the middle would
// shift the meaning of the values after it.
struct Counts {
  std::uint64_t records = 0;
  std::uint64_t replaced = 0;
  std::uint64_t cleared = 0;
  // Counted once per data record and column, not once per column: deleting one column from three
  // records gives 3, and deleting three columns from one record gives 3 too.
  std::uint64_t deleted = 0;
  std::uint64_t new_entries = 0;
  bool operator==(const Counts&) const = default;
};
Counts counts_of(const ResultStats& s) {
  return {s.records, s.cells_replaced, s.cells_cleared, s.columns_deleted, s.new_entries};
}

struct OutputCase {
  const char* name;
  std::string text;
  config::AnonConfig config;
  std::string expected;
  Counts counts;
};

// Each case has its own table, so its numbering starts again at 1 and its count of new entries
// doesn't depend on the cases before it.
void expect_outputs(const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    Fixture f;
    const PassOutput out = f.run_ok(c.text, c.config);
    EXPECT_EQ(out.output, c.expected) << c.name;
    EXPECT_EQ(counts_of(out.stats), c.counts) << c.name;
  }
}

// The second record has an empty name, so every mode applied to that column also shows what it
// does with an empty cell: nothing is written and nothing is counted, which is why the cases
// expect 2 and not 3.
const std::string kPeople = "id;name\n1;Alice Martin\n2;\n3;Bob\n";

// In the case with tokens already in the data, P_1 stands in the column, so Alice gets P_2, the
// old P_1 becomes P_3 and P_03 becomes P_4. P_3 may be issued although P_03 is there, because the
// two texts differ. The last case shows that a record too short for the rule still counts as a
// record and comes out unchanged.
TEST(TextPassTest, EachModeOnACsvColumn) {
  const config::Separator semi = config::SepSemicolon{};
  expect_outputs({
      {"numbering; the empty cell takes no number",
       kPeople,
       settings(semi, {col(1, num("P_"))}, true),
       "id;name\n1;P_1\n2;\n3;P_2\n",
       {3, 2, 0, 0, 2}},
      {"mask keeps white space",
       kPeople,
       settings(semi, {col(1, config::ModeMask{"*"})}, true),
       "id;name\n1;***** ******\n2;\n3;***\n",
       {3, 2, 0, 0, 0}},
      {"fixed",
       kPeople,
       settings(semi, {col(1, fixed("anon"))}, true),
       "id;name\n1;anon\n2;\n3;anon\n",
       {3, 2, 0, 0, 0}},
      {"clear", kPeople, settings(semi, {col(1, config::ModeClear{})}, true), "id;name\n1;\n2;\n3;\n", {3, 0, 2, 0, 0}},
      {"delete, header included",
       kPeople,
       settings(semi, {col(1, config::ModeDelete{})}, true),
       "id\n1\n2\n3\n",
       {3, 0, 0, 3, 0}},
      {"tokens already in the data are never issued",
       "k;Alice\nk;P_1\nk;P_03\n",
       settings(semi, {col(1, num("P_"))}),
       "k;P_2\nk;P_3\nk;P_4\n",
       {3, 3, 0, 0, 3}},
      {"a rule beyond the record's cells",
       kPeople,
       settings(semi, {col(4, num("P_"))}, true),
       kPeople,
       {3, 0, 0, 0, 0}},
  });
}

// These replacements are derived from the seed and can't be written out as literals, so a direct
// call of replace_value on a second table gives the expected text. The value stands on two lines:
// both must get that same text, and both count as replaced.
TEST(TextPassTest, DerivedModesGiveTheValueItsOneReplacement) {
  struct Case {
    Mode mode;
    std::string value;
  };
  const std::vector<Case> cases = {
      {config::ModeRandom{config::Charset::letters}, "Alice"},
      {config::ModeFakeMac{}, "aa:bb:cc:dd:ee:01"},
      {config::ModeFakeIp{}, "10.1.2.3"},
  };
  for (const Case& c : cases) {
    MappingTable oracle_table(test_seed());
    const std::string r = *replace_value(c.mode, c.value, oracle_table, false);
    Fixture f;
    const PassOutput out =
        f.run_ok("k;" + c.value + "\nk;" + c.value + "\n", settings(config::SepSemicolon{}, {col(1, c.mode)}));
    EXPECT_EQ(out.output, "k;" + r + "\nk;" + r + "\n") << c.value;
    EXPECT_EQ(out.stats.cells_replaced, 2u) << c.value;
  }
}

TEST(TextPassTest, FixedWidthFieldsKeepTheirWidth) {
  // The numbers are offsets in the line: 5 and 10 give the fields 0 to 5, 5 to 10 and 10 to the
  // end.
  const config::Separator cuts = config::SepFixed{{5, 10}};
  // Two replacements of 7 characters in fields of 5 each push the line by 2, so the last field
  // moves from offset 10 to 14. The case has a name of its own because the run below uses its text
  // and settings again.
  OutputCase overflow_twice{"two overflows on one line",
                            "ab   cd   rest\n",
                            settings(cuts, {col(0, fixed("ABCDEFG")), col(1, fixed("HIJKLMN"))}),
                            "ABCDEFGHIJKLMNrest\n",
                            {1, 2, 0, 0, 0}};
  expect_outputs({
      {"padded to the field",
       "ab   cd   rest\n",
       settings(cuts, {col(0, fixed("XYZ"))}),
       "XYZ  cd   rest\n",
       {1, 1, 0, 0, 0}},
      {"leading blanks kept",
       " ab  cd   rest\n",
       settings(cuts, {col(0, fixed("XY"))}),
       " XY  cd   rest\n",
       {1, 1, 0, 0, 0}},
      {"too wide moves the line",
       "ab   cd   rest\n",
       settings(cuts, {col(0, fixed("ABCDEFG"))}),
       "ABCDEFGcd   rest\n",
       {1, 1, 0, 0, 0}},
      overflow_twice,
      {"the last field is never padded",
       "ab   cd   rest  \n",
       settings(cuts, {col(2, fixed("LONGER THAN EVER"))}),
       "ab   cd   LONGER THAN EVER  \n",
       {1, 1, 0, 0, 0}},
      {"a deleted field goes whole",
       "ab   cd   rest\n",
       settings(cuts, {col(1, config::ModeDelete{})}),
       "ab   rest\n",
       {1, 0, 0, 1, 0}},
  });

  Fixture f;
  const PassOutput out = f.run_ok("ab   cd   rest\nok\n" + overflow_twice.text, overflow_twice.config);
  EXPECT_EQ(out.stats.overflow_count, 4u);
  EXPECT_EQ(out.stats.overflow_lines, (std::vector<std::uint64_t>{1, 3}));
}

// A replaced cell isn't padded to line up with the header: only its text changes, and the blanks
// on both sides stay. In the second case quotes are on, yet the replacement's own quotes are
// written as they are. The leading blanks make no empty first cell, so column 1 is Paris.
TEST(TextPassTest, SpaceAlignedCellsAreReplacedInPlace) {
  const config::Separator spaces = config::SepSpaces{2};
  expect_outputs({
      {"white space around the cell stays",
       "name   city   zip\nAlice  Paris  75001\n",
       settings(spaces, {col(1, num("C_"))}, true),
       "name   city   zip\nAlice  C_1  75001\n",
       {1, 1, 0, 0, 1}},
      {"never quoted",
       "  Alice  Paris\n",
       settings(spaces, {col(1, fixed("a \"b\""))}, false, true),
       "  Alice  a \"b\"\n",
       {1, 1, 0, 0, 0}},
  });
}

// With quotes on, a replacement is quoted when it holds the separator or a quote, or when the
// source cell was quoted. Inner quotes are doubled, so say "hi" gains a doubled pair on each side
// of hi besides the outer quotes. With quotes off, the source's quotes are part of the cell's text
// and go with it, and the replacement is written bare even if it holds the separator.
TEST(TextPassTest, QuotedFormWhereTheRecordNeedsIt) {
  const config::Separator semi = config::SepSemicolon{};
  const auto on = [&](Mode mode) { return settings(semi, {col(1, std::move(mode))}, false, true); };
  const auto off = [&](Mode mode) { return settings(semi, {col(1, std::move(mode))}, false, false); };
  expect_outputs({
      {"separator inside", "k;v;z\n", on(fixed("a;b")), "k;\"a;b\";z\n", {1, 1, 0, 0, 0}},
      {"quote inside", "k;v;z\n", on(fixed("say \"hi\"")), "k;\"say \"\"hi\"\"\";z\n", {1, 1, 0, 0, 0}},
      {"quoted in the source", "k;\"v\";z\n", on(fixed("X")), "k;\"X\";z\n", {1, 1, 0, 0, 0}},
      {"quoted with blanks around", "k; \"v;w\" ;z\n", on(fixed("X")), "k; \"X\" ;z\n", {1, 1, 0, 0, 0}},
      {"nothing to protect", "k;v;z\n", on(fixed("X")), "k;X;z\n", {1, 1, 0, 0, 0}},
      {"quotes off: the cell is its text", "k;\"v\";z\n", off(fixed("a;\"b\"")), "k;a;\"b\";z\n", {1, 1, 0, 0, 0}},
  });
}

// One separator goes with each deleted cell as long as a cell is left, wherever the deleted ones
// stand, so no empty cell remains in their place. When all cells go, the record stays as an empty
// line. The order of the rules has no effect: columns 2, 0, 1 give the same result as 0, 1, 2
// would. In the last case the fixed value is neither written nor counted.
TEST(TextPassTest, DeletedColumnsGoWithTheirSeparator) {
  const config::Separator semi = config::SepSemicolon{};
  const auto del = [&](std::vector<std::uint64_t> columns, bool header = false) {
    std::vector<ColumnRule> rules;
    for (const std::uint64_t c : columns) rules.push_back(col(c, config::ModeDelete{}));
    return settings(semi, rules, header);
  };
  expect_outputs({
      {"middle", "a;b;c\n", del({1}), "a;c\n", {1, 0, 0, 1, 0}},
      {"last", "a;b;c\n", del({2}), "a;b\n", {1, 0, 0, 1, 0}},
      {"first", "a;b;c\n", del({0}), "b;c\n", {1, 0, 0, 1, 0}},
      {"all", "a;b;c\n", del({2, 0, 1}), "\n", {1, 0, 0, 3, 0}},
      {"two first", "a;b;c\n", del({0, 1}), "c\n", {1, 0, 0, 2, 0}},
      {"two last", "a;b;c\n", del({1, 2}), "a\n", {1, 0, 0, 2, 0}},
      {"apart", "a;b;c\n", del({0, 2}), "b\n", {1, 0, 0, 2, 0}},
      {"beyond the record", "a;b;c\n", del({5}), "a;b;c\n", {1, 0, 0, 0, 0}},
      {"the header's cells are not counted", "x;y;z\na;b;c\n", del({1}, true), "x;z\na;c\n", {1, 0, 0, 1, 0}},
      {"a rule on a deleted column is refused",
       "a;b;c\n",
       settings(semi, {col(1, config::ModeDelete{}), col(1, fixed("X"))}),
       "a;c\n",
       {1, 0, 0, 1, 0}},
  });
}

// The expected number of cells is the one most records have, and records with another number are
// irregular. The quote cases go further: a record joined from several lines is listed when its
// lines would each have had the right count alone, because the quote may have swallowed a record,
// and so is a record whose quote never closes.
TEST(TextPassTest, IrregularRecords) {
  struct Case {
    const char* name;
    std::string text;
    config::AnonConfig config;
    std::vector<std::uint64_t> lines;
  };
  const config::Separator comma = config::SepComma{};
  const std::vector<ColumnRule> rule = {col(0, config::ModeMask{"X"})};
  std::string three_then_four;
  for (int i = 0; i < 5; ++i) three_then_four += "a,b,c\n";
  for (int i = 0; i < 5; ++i) three_then_four += "a,b,c,d\n";
  // The word doesn't occur in the text; it only gives the settings something other than a column
  // rule. With no column rule the number of cells has no bearing on what is replaced, and nothing
  // is listed.
  config::AnonConfig words_only = settings(comma, {});
  words_only.words = {{"zz", "y"}};
  const std::vector<Case> cases = {
      {"the header wins a tie", "h1,h2,h3\n" + three_then_four, settings(comma, rule, true), {7, 8, 9, 10, 11}},
      {"a tie goes to the larger count", three_then_four, settings(comma, rule), {1, 2, 3, 4, 5}},
      {"lines joined by a quote that each have the count",
       "a,b,c\na,\"b,c\nd,e\",f\na,b,c\n",
       settings(comma, rule, false, true),
       {2}},
      {"a line break inside a quoted cell",
       "a,b,c\na,\"line\nbreak\",c\na,b,c\n",
       settings(comma, rule, false, true),
       {}},
      {"a quote never closed", "a,b,c\na,b,c\na,\"b,c\n", settings(comma, rule, false, true), {3}},
      {"no column rule, no irregular record", three_then_four, words_only, {}},
      {"blank and skipped records are not data",
       "x\na,b\n\n   \na,b\na,b,c\n",
       settings(comma, rule, false, false, 1),
       {6}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const PassOutput out = f.run_ok(c.text, c.config);
    EXPECT_EQ(out.stats.irregular_lines, c.lines) << c.name;
    // List and count agree here only because every case stays below the limit on listed lines,
    // which has a test of its own further down.
    EXPECT_EQ(out.stats.irregular_count, c.lines.size()) << c.name;
    EXPECT_EQ(out.stats.irregular_spans.size(), c.lines.size()) << c.name;
  }
}

// Spans are byte offsets in the output, not in the source. The first two output lines take 11
// bytes each, so Bob's record covers 22 to 32 with its CRLF, while in the source it starts at 12.
// The last record has no terminator, and its span ends with the text.
TEST(TextPassTest, IrregularSpansCoverTheOutputRecordWithItsTerminator) {
  Fixture f;
  const PassOutput out =
      f.run_ok("k;v\nAlice;1\nBob\r\nCarol;3\nDan;4;5", settings(config::SepSemicolon{}, {col(0, num("PERSON_"))}));
  EXPECT_EQ(out.output, "PERSON_1;v\nPERSON_2;1\nPERSON_3\r\nPERSON_4;3\nPERSON_5;4;5");
  ASSERT_EQ(out.stats.irregular_spans.size(), 2u);
  const auto text_of = [&](IrregularSpan s) { return out.output.substr(s.start, s.end - s.start); };
  EXPECT_EQ(text_of(out.stats.irregular_spans[0]), "PERSON_3\r\n");
  EXPECT_EQ(text_of(out.stats.irregular_spans[1]), "PERSON_5;4;5");
}

TEST(TextPassTest, FiftyOneIrregularRecordsListFiftyLines) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "a;b;c\n";
  for (int i = 0; i < 51; ++i) text += "a;b\n";
  Fixture f;
  const PassOutput out = f.run_ok(text, settings(config::SepSemicolon{}, {col(0, fixed("X"))}));
  EXPECT_EQ(out.stats.irregular_count, 51u);
  EXPECT_EQ(out.stats.irregular_lines.size(), 50u);
  EXPECT_EQ(out.stats.irregular_lines.front(), 61u);
  EXPECT_EQ(out.stats.irregular_spans.size(), 51u);
}

// A cell is reported when a fake MAC or fake IP rule finds a value it can't read as an address;
// such a value is left in the output. Nothing is reported when the cell is empty, or when a later
// rule or the word list replaces the value, since there is then nothing left to decide on.
TEST(TextPassTest, UnrecognizedCellsPointAtTheirValueInTheOutput) {
  struct Case {
    const char* name;
    std::string text;
    config::AnonConfig config;
    std::vector<UnrecognizedCell> cells;  // start and end checked through the output's text
    std::vector<std::uint64_t> lines;
  };
  const config::Separator semi = config::SepSemicolon{};
  // In the first case Al becomes PERSON_1, so n/a starts at 9 in the output and at 3 in the
  // source. A span taken from the source would fail the check of the written text.
  const std::vector<ColumnRule> rules = {col(0, num("PERSON_")), col(1, config::ModeFakeMac{}),
                                         col(2, config::ModeFakeIp{})};
  config::AnonConfig cleared_by_words = settings(semi, {col(1, config::ModeFakeMac{})});
  // The MAC rule leaves n/a in place, then the word list turns it into nothing, so the cell must
  // drop out of the report after all.
  cleared_by_words.words = {{"n/a", ""}};
  const std::vector<Case> cases = {
      {"plain, after a longer cell",
       "Al;n/a;10.0.0.1\nBo;aa:bb:cc:dd:ee:ff;none\nCy;?;-\n",
       settings(semi, rules),
       {{CellForm::Plain, 0, "n/a", 0, 0, true},
        {CellForm::Plain, 0, "none", 0, 0, false},
        {CellForm::Plain, 0, "?", 0, 0, true},
        {CellForm::Plain, 0, "-", 0, 0, false}},
       {1, 2, 3}},
      {"quoted",
       "Al; \"n/a\" ;x\n",
       settings(semi, rules, false, true),
       {{CellForm::Quoted, 0, "n/a", 0, 0, true}, {CellForm::Plain, 0, "x", 0, 0, false}},
       {1}},
      {"fixed width up to the column's end",
       "Al   n/a  none\n",
       settings(config::SepFixed{{5, 10}}, rules),
       {{CellForm::FixedWidth, 5, "n/a", 0, 0, true}, {CellForm::Plain, 0, "none", 0, 0, false}},
       {1}},
      {"an empty cell is not a value", "Al;;\n", settings(semi, rules), {}, {}},
      {"a later rule of the column writes the cell",
       "Al;n/a\n",
       settings(semi, {col(1, config::ModeFakeIp{}), col(1, config::ModeFakeMac{}), col(1, fixed("X"))}),
       {},
       {}},
      {"a last fixed-width field with a later rule",
       "Al   n/a  \n",
       settings(config::SepFixed{{5}}, {col(1, config::ModeFakeIp{}), col(1, fixed("X"))}),
       {},
       {}},
      {"a value the words write away", "Al;n/a\n", cleared_by_words, {}, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const PassOutput out = f.run_ok(c.text, c.config);
    const std::vector<UnrecognizedCell>& got = out.stats.unrecognized_cells;
    // This has to be an ASSERT: the loop below indexes the expected cells by the size of the
    // actual list and would read past their end if there were more.
    ASSERT_EQ(got.size(), c.cells.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].form, c.cells[k].form) << c.name << " " << k;
      EXPECT_EQ(got[k].width, c.cells[k].width) << c.name << " " << k;
      EXPECT_EQ(got[k].value, c.cells[k].value) << c.name << " " << k;
      EXPECT_EQ(got[k].is_mac, c.cells[k].is_mac) << c.name << " " << k;
      const std::string written = out.output.substr(got[k].start, got[k].end - got[k].start);
      // What the span covers depends on the form: for a quoted cell both quotes, for a fixed-width
      // one the blanks up to the end of the field (n/a and two blanks for a width of 5), otherwise
      // the value alone.
      if (got[k].form == CellForm::Quoted)
        EXPECT_EQ(written, "\"" + got[k].value + "\"") << c.name;
      else if (got[k].form == CellForm::FixedWidth)
        EXPECT_EQ(written, got[k].value + std::string(got[k].width - got[k].value.size(), ' ')) << c.name;
      else
        EXPECT_EQ(written, got[k].value) << c.name;
    }
    EXPECT_EQ(out.stats.cells_unrecognized, c.cells.size()) << c.name;
    EXPECT_EQ(out.stats.unrecognized_lines, c.lines) << c.name;
  }
}

// The free-text pass writes the whole value of a last fixed-width field; the
// cell to decide on then spans what was written there, not a stale end.
TEST(TextPassTest, AnUnrecognizedValueTheFreeTextRewritesKeepsItsSpan) {
  config::AnonConfig c = settings(config::SepFixed{{5}}, {col(1, config::ModeFakeMac{})});
  c.patterns = {config::PatternRule{config::PatternKind::ip, true, "", 1}};
  Fixture f;
  const PassOutput out = f.run_ok("Al   host 10.0.0.1 x   \n", c);
  ASSERT_EQ(out.stats.unrecognized_cells.size(), 1u);
  const UnrecognizedCell& cell = out.stats.unrecognized_cells[0];
  // The reported value stays as the source had it, although the address inside it has been
  // replaced in the output. The span therefore can't be worked out from the value's length: its
  // end is checked by what follows it, the three trailing blanks.
  EXPECT_EQ(cell.value, "host 10.0.0.1 x");
  EXPECT_EQ(cell.start, 5u);
  EXPECT_EQ(out.output.substr(cell.end), "   \n");
  EXPECT_NE(out.output.substr(cell.start, cell.end - cell.start), cell.value);
}

// The skipped first line keeps all its cells, while the header loses the deleted column like the
// data does. Zoe Blanc is a known value from column 0 and still stays on both lines, although
// global values are on.
TEST(TextPassTest, LinesBeforeTheDataAndTheHeaderGetOnlyWordsAndDetections) {
  config::AnonConfig c =
      settings(config::SepSemicolon{}, {col(0, num("P_")), col(1, config::ModeDelete{}), col(2, fixed("F"))}, true,
               false, 1);
  c.words = {{"Alice", "A."}};
  c.patterns = {config::PatternRule{config::PatternKind::email, true, "", 1}};
  c.global_values = true;
  Fixture f;
  const PassOutput out = f.run_ok(
      "Alice;a@x.fr;Zoe Blanc\n"
      "Zoe Blanc;drop;Alice b@x.fr\n"
      "Zoe Blanc;gone;Alice\n"
      "Alice;x;Zoe Blanc c@x.fr\n",
      c);
  EXPECT_EQ(out.output,
            "A.;EMAIL_1;Zoe Blanc\n"
            "Zoe Blanc;A. EMAIL_2\n"
            "P_1;F\n"
            "P_2;F\n");
  EXPECT_EQ(out.stats.records, 2u);
  // Two data records lose a cell each; the header's deleted cell isn't counted.
  EXPECT_EQ(out.stats.columns_deleted, 2u);
  // Both words come from the first two lines. In the data, each Alice stands in a cell that a
  // column rule writes, so the word list finds none there; the address on the last line goes the
  // same way.
  EXPECT_EQ(out.stats.words_replaced, 2u);
  EXPECT_EQ(out.stats.patterns_replaced, 2u);
  EXPECT_EQ(out.stats.global_replaced, 0u);
}

// Carol is replaced in Bob's note although her own record comes later, so the values must be known
// before the first record is written. The count covers only the two hits in the notes, not the
// cells written by the column rule, and the header is left alone.
TEST(TextPassTest, GlobalValuesReplaceKnownValuesEverywhereInTheData) {
  const std::string text = "name;note\nBob;saw Carol\nCarol;met Bob\nAlice Martin;ok\n";
  struct Case {
    bool global;
    std::string expected;
    std::uint64_t replaced;
  };
  const std::vector<Case> cases = {
      {true, "name;note\nP_1;saw P_2\nP_2;met P_1\nP_3;ok\n", 2},
      {false, "name;note\nP_1;saw Carol\nP_2;met Bob\nP_3;ok\n", 0},
  };
  for (const Case& c : cases) {
    config::AnonConfig config = settings(config::SepSemicolon{}, {col(0, num("P_"))}, true);
    config.global_values = c.global;
    Fixture f;
    const PassOutput out = f.run_ok(text, config);
    EXPECT_EQ(out.output, c.expected) << c.global;
    EXPECT_EQ(out.stats.global_replaced, c.replaced) << c.global;
  }
}

// One input mixes CRLF, LF, a lone CR and a last record with no terminator. Each of them ends a
// record, and none is turned into another or added at the end.
TEST(TextPassTest, EachRecordKeepsItsLineEnding) {
  Fixture f;
  const PassOutput out = f.run_ok("a;1\r\nb;2\nc;3\rd;4", settings(config::SepSemicolon{}, {col(0, num("P_"))}));
  EXPECT_EQ(out.output, "P_1;1\r\nP_2;2\nP_3;3\rP_4;4");
}

// Going on without a search would leave the user's words or values in the output.
TEST(TextPassTest, ASearchThatCannotBeBuiltStopsThePass) {
  struct Case {
    const char* name;
    bool words;
    bool global;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"word list", true, false, "liste de mots impossible à préparer : liste trop grande pour la recherche"},
      {"global values", false, true, "valeurs globales impossibles à préparer : liste trop grande pour la recherche"},
  };
  for (const Case& c : cases) {
    config::AnonConfig config = settings(config::SepSemicolon{}, {col(0, num("P_"))});
    if (c.words) config.words = {{"Dupont", "NOM"}};
    config.global_values = c.global;
    Fixture f;
    // Calls the pass directly, because Fixture::run has no parameter for the search limits. Three
    // states are too few for either list, so the pass must return an error with the message for
    // the search that failed.
    const PassResult r = run_text_pass("Dupont;x\nMartin;y\n", config, f.table, f.reporter, {.max_states = 3});
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, PassError::Kind::Other) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
}

// Every record has a different first cell, so a numbering rule on column 0 makes one new table
// entry per record.
std::string numbered_records(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "v" + std::to_string(i) + ";x\n";
  return text;
}

// Expected messages go through the same function the channel uses, so the tests depend on the
// figures and not on how the JSON is laid out.
std::vector<std::string> events(std::initializer_list<std::pair<int, int>> done_total) {
  std::vector<std::string> out;
  for (const auto& [done, total] : done_total)
    out.push_back(replies::progress_json({static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total)}));
  return out;
}

// Reports come every 2000 records and at the end of a phase. With global values the total is 2 x
// 3000, and the second phase goes on from the first: 3000, then 3000 + 2000, then 6000. Numbering
// adds a reservation phase, whose two reports leave done at 0 because nothing has been written
// yet.
TEST(TextPassTest, ProgressCountsRecordsTwiceWithGlobalValues) {
  struct Case {
    const char* name;
    std::vector<ColumnRule> rules;
    bool global;
    std::vector<std::string> sent;
  };
  const std::vector<ColumnRule> mask = {col(0, config::ModeMask{"X"})};
  const std::vector<Case> cases = {
      // The first event comes once the records are cut, with their total.
      {"global values", mask, true,
       events({{0, 6000}, {0, 6000}, {2000, 6000}, {3000, 6000}, {5000, 6000}, {6000, 6000}})},
      {"rules only", mask, false, events({{0, 3000}, {0, 3000}, {2000, 3000}, {3000, 3000}})},
      {"reservation stays at 0",
       {col(0, num("P_"))},
       false,
       events({{0, 3000}, {0, 3000}, {0, 3000}, {0, 3000}, {2000, 3000}, {3000, 3000}})},
      {"nothing to do", {}, false, events({{0, 3000}, {2000, 3000}, {3000, 3000}})},
  };
  const std::string text = numbered_records(3000);
  for (const Case& c : cases) {
    config::AnonConfig config = settings(config::SepSemicolon{}, c.rules);
    config.global_values = c.global;
    Fixture f;
    (void)f.run_ok(text, config);
    EXPECT_EQ(f.channel.sent, c.sent) << c.name;
  }
}

// With 9000 records and numbering, the total takes one message and the reservation five, all with
// done at 0. Messages 7 and 8 belong to the main pass (0 and 2000), so a cancel at message 3 falls
// in the reservation and one at message 8 in the main pass.
TEST(TextPassTest, CancelStopsThePass) {
  struct Case {
    const char* name;
    std::vector<ColumnRule> rules;
    std::size_t cancel_after;  // messages sent before the cancel flag is set; 0: set before the run
  };
  const std::vector<Case> cases = {
      {"before the run, with rules", {col(0, num("P_"))}, 0},
      {"before the run, copying only", {}, 0},
      {"during the reservation", {col(0, num("P_"))}, 3},
      {"during the main pass", {col(0, num("P_"))}, 8},
  };
  const std::string text = numbered_records(9000);
  for (const Case& c : cases) {
    Fixture f;
    f.cancel = c.cancel_after == 0;
    // Installed before the run starts, since the messages are sent from within it; the lambda
    // refers to this round's fixture and case, which both outlive the run.
    f.channel.on_send = [&](RecordingChannel& channel) {
      if (channel.sent.size() == c.cancel_after) f.cancel = true;
    };
    const PassResult r = f.run(text, settings(config::SepSemicolon{}, c.rules));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, PassError::Kind::Cancelled) << c.name;
    // An exact count: once the flag is set, the pass must stop before it sends another message.
    // For the two cases cancelled before the run, that means no message at all.
    EXPECT_EQ(f.channel.sent.size(), c.cancel_after) << c.name;
  }

  // Until the table is ready, done stays 0.
  Fixture f;
  f.channel.on_send = [&](RecordingChannel& channel) {
    if (channel.sent.size() == 3) f.cancel = true;
  };
  (void)f.run(text, settings(config::SepSemicolon{}, {col(0, num("P_"))}));
  EXPECT_EQ(f.channel.sent, events({{0, 9000}, {0, 9000}, {0, 9000}}));
}

// A text of one 3 MB line is a single record: between its two progress
// points only the checks inside the record can see cancel.
TEST(TextPassTest, CancelIsSeenInsideOneLongRecord) {
  std::string text;
  // No line break anywhere, so the commas make one record of some 350,000 cells. Only a thousand
  // different values occur, which keeps the mapping table small.
  for (int i = 0; text.size() < (3u << 20); ++i) text += "value" + std::to_string(i % 1000) + ",";
  config::AnonConfig config = settings(config::SepComma{}, {col(0, num("P_"))});
  config.global_values = true;  // so that the main pass reports done 1 of 2
  Fixture f;
  const std::string main_pass = replies::progress_json({1, 2});
  // The main pass's own report, then the same figures again from inside the record.
  f.channel.on_send = [&](RecordingChannel& channel) {
    // Counts equal messages instead of the position in the list, so the test doesn't depend on how
    // many reports the earlier phases send.
    if (std::count(channel.sent.begin(), channel.sent.end(), main_pass) == 2) f.cancel = true;
  };
  const PassResult r = f.run(text, config);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PassError::Kind::Cancelled);
  EXPECT_EQ(f.channel.sent.back(), main_pass);
}

// Inside one long cell the searches themselves hear a cancel: the run stops
// long before it would have issued the cell's addresses.
TEST(TextPassTest, CancelStopsTheSearchOfOneLongCell) {
  // The addresses are separated by blanks and the separator is a comma, so the whole text is one
  // record with one cell, and checks between records or cells would come too late.
  std::string text;
  std::size_t addresses = 0;
  while (text.size() < (4u << 20)) text += "a" + std::to_string(addresses++) + "@exemple.fr ";
  config::AnonConfig config = settings(config::SepComma{}, {});
  config.patterns = {config::PatternRule{config::PatternKind::email, true, "", 1}};
  Fixture f;
  // One record and no global values, so the total is 1 and done stays 0 until the cell is
  // finished.
  const std::string start = replies::progress_json({0, 1});
  // The run's first report, then the same figures again from inside the cell.
  f.channel.on_send = [&](RecordingChannel& channel) {
    if (std::count(channel.sent.begin(), channel.sent.end(), start) == 2) f.cancel = true;
  };
  const PassResult r = f.run(text, config);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PassError::Kind::Cancelled);
  // A full run would enter each of these distinct addresses in the table. Staying below half shows
  // that the search itself was cut short, and not just the writing after it.
  EXPECT_LT(f.table.entries().size(), addresses / 2);
}

}  // namespace
}  // namespace velisk::engine

namespace velisk::engine {
namespace {

using Cells = std::vector<std::vector<std::string>>;

// Every record of `text` cut into cell values by the run's own split settings.
Cells read_back(std::string_view text, const config::SplitConfig& split) {
  // The output is split afresh from its text alone, with no help from the pass. This shows that
  // the quoting and padding in the text are enough for another reader to find the same cells.
  const detect::SplitResult s = detect::detect_and_split(text, split);
  // Whether quotes count is taken from the shape found by the split, so that cell_text removes
  // them exactly when the split honoured them.
  const bool quotes = split::joins_quoted_lines(s.split_shape);
  Cells out;
  for (const split::SplitRecord& r : s.records) {
    std::vector<std::string>& row = out.emplace_back();
    for (const split::Span& c : split::split_line(s.split_shape, r.text).cells)
      row.push_back(split::cell_text(r.text, c.start, c.end, quotes).text);
  }
  return out;
}

config::PatternRule detection(config::PatternKind kind) { return {kind, true, "", 1}; }

// The word case with a quote in it searches for c followed by a quote, which spans the end of the
// cell's text and its closing quote. The search sees only the value, so nothing matches and the
// text stays as it was. The case after it searches the value with its doubled quotes undone, and
// doubles them again when writing.
TEST(TextPassTest, FreeTextIsWrittenInTheSyntaxOfItsCell) {
  struct Case {
    const char* name;
    std::string text;
    config::AnonConfig config;
    std::string expected;
    Cells cells;  // the output read back with the run's split
  };
  const config::Separator comma = config::SepComma{};
  const auto words = [](config::AnonConfig c, std::string word, std::string replacement) {
    c.words = {{std::move(word), std::move(replacement)}};
    return c;
  };
  config::AnonConfig mail = settings(config::SepFixed{{20}}, {}, true);
  mail.patterns = {detection(config::PatternKind::email)};
  // The numbering text holds the separator, so the token has to be quoted both where the column
  // rule writes it and where the global search puts it inside a note.
  config::AnonConfig global = settings(config::SepSemicolon{}, {col(0, num("P;"))}, true, true);
  global.global_values = true;
  const std::vector<Case> cases = {
      {"a replacement holding the separator is quoted, in the header too",
       "nom Jean Dupont,ville\nJean Dupont,Lyon\n",
       words(settings(comma, {}, true, true), "Jean Dupont", "Dupont, J."),
       "\"nom Dupont, J.\",ville\n\"Dupont, J.\",Lyon\n",
       {{"nom Dupont, J.", "ville"}, {"Dupont, J.", "Lyon"}}},
      {"a fixed-width field keeps its width",
       "mail                ville\nanne@example.fr     Paris\n",
       mail,
       "mail                ville\nEMAIL_1             Paris\n",
       {{"mail", "ville"}, {"EMAIL_1", "Paris"}}},
      {"a word never takes a cell's quote",
       "\"a\nc\",x\nd,e\nf,g\n",
       words(settings(comma, {}, false, true), "c\"", "C"),
       "\"a\nc\",x\nd,e\nf,g\n",
       {{"a\nc", "x"}, {"d", "e"}, {"f", "g"}}},
      {"a quoted cell is searched as its value",
       "\"say \"\"hi\"\" Bob\",x\n",
       words(settings(comma, {}, false, true), "Bob", "B\"o"),
       "\"say \"\"hi\"\" B\"\"o\",x\n",
       {{"say \"hi\" B\"o", "x"}}},
      {"a global value holding the separator",
       "n;note\nBob;saw Bob\n",
       global,
       "n;note\n\"P;1\";\"saw P;1\"\n",
       {{"n", "note"}, {"P;1", "saw P;1"}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const PassOutput out = f.run_ok(c.text, c.config);
    EXPECT_EQ(out.output, c.expected) << c.name;
    EXPECT_EQ(read_back(out.output, c.config.split), c.cells) << c.name;
    // A fixed-width field that can take its replacement is padded and not counted: EMAIL_1 and 13
    // blanks fill the field of 20.
    EXPECT_EQ(out.stats.overflow_count, 0u) << c.name;
  }

  // A replacement wider than its field moves the rest of the line and says so.
  config::AnonConfig wide = words(settings(config::SepFixed{{5}}, {}), "ab", "ABCDEFG");
  Fixture f;
  const PassOutput out = f.run_ok("ab   cd\nab   ef\n", wide);
  EXPECT_EQ(out.output, "ABCDEFGcd\nABCDEFGef\n");
  EXPECT_EQ(out.stats.overflow_count, 2u);
  EXPECT_EQ(out.stats.overflow_lines, (std::vector<std::uint64_t>{1, 2}));
}

}  // namespace
}  // namespace velisk::engine

namespace velisk::engine {
namespace {

// One record for which the pass noted the bounds of its cells, as text: the record without its
// terminator, and each cell as it stands in the output.
struct Kept {
  std::string record;
  std::vector<std::string> cells;
  bool operator==(const Kept&) const = default;
};

std::vector<Kept> kept_records(const PassOutput& out) {
  std::vector<Kept> kept;
  const auto piece = [&](std::uint64_t a, std::uint64_t b) { return out.output.substr(a, b - a); };
  for (const RecordBounds& r : out.bounds.records) {
    Kept& k = kept.emplace_back(Kept{piece(r.start, r.end), {}});
    for (const split::Span& c : out.bounds.cells_of(r)) k.cells.push_back(piece(c.start, c.end));
    // Whatever lies between a record's end and the next one's start is its terminator; the cases
    // that use this helper all end their lines with LF.
    EXPECT_EQ(piece(r.end, r.next), "\n");
  }
  return kept;
}

// Bounds are kept only for records that would come apart differently if the output were cut again.
// MAC 1 topsecret1 y would give four cells instead of three, and CLIENT_1topsecret cut at 5 and 11
// would give CLIEN, T_1top and secret. In the phone case the match covers five cells: the first
// takes the token and the other four stay as empty cells, so the column numbers after them still
// hold.
TEST(TextPassTest, RecordsTheLayoutWouldCutOtherwiseKeepTheirCells) {
  struct Case {
    const char* name;
    std::string text;
    config::AnonConfig config;
    std::string expected;
    std::vector<Kept> kept;
  };
  const config::Separator spaces = config::SepSpaces{1};
  const config::Separator semi = config::SepSemicolon{};
  config::AnonConfig phones = settings(spaces, {});
  phones.patterns = {detection(config::PatternKind::phoneFr)};
  const std::vector<Case> cases = {
      {"a numbering text with a space",
       "mac secret x\naa:bb topsecret1 y\n",
       settings(spaces, {col(0, num("MAC "))}, true),
       "mac secret x\nMAC 1 topsecret1 y\n",
       {{"MAC 1 topsecret1 y", {"MAC 1", "topsecret1", "y"}}}},
      {"the separator with quotes off",
       "k;v\na;b\n",
       settings(semi, {col(0, num("N;"))}),
       "N;1;v\nN;2;b\n",
       {{"N;1;v", {"N;1", "v"}}, {"N;2;b", {"N;2", "b"}}}},
      {"quotes on keep the cells themselves",
       "k;v\na;b\n",
       settings(semi, {col(0, num("N;"))}, false, true),
       "\"N;1\";v\n\"N;2\";b\n",
       {}},
      {"a field too narrow",
       "alicetopsecret\n",
       settings(config::SepFixed{{5, 11}}, {col(0, num("CLIENT_"))}),
       "CLIENT_1topsecret\n",
       {{"CLIENT_1topsecret", {"CLIENT_1", "topsec", "ret"}}}},
      {"a line break", "k;v\n", settings(semi, {col(1, fixed("x\ny"))}), "k;x\ny\n", {{"k;x\ny", {"k", "x\ny"}}}},
      {"a match over blanks goes to its first cell",
       "06 12 34 56 78 x\n",
       phones,
       "TEL_1 x\n",
       {{"TEL_1 x", {"TEL_1", "", "", "", "", "x"}}}},
      {"beside a deleted column",
       "a b c\n",
       settings(spaces, {col(0, fixed("X Y")), col(1, config::ModeDelete{})}),
       "X Y c\n",
       {{"X Y c", {"X Y", "c"}}}},
      {"a line before the data that leaves a quote open",
       "\"title\na,b\n",
       settings(config::SepComma{}, {col(1, fixed("x,y"))}, false, true, 1),
       "\"title\na,\"x,y\"\n",
       {{"\"title", {"\"title"}}}},
      {"nothing kept for plain replacements", "a;b\n", settings(semi, {col(0, num("P_"))}), "P_1;b\n", {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const PassOutput out = f.run_ok(c.text, c.config);
    EXPECT_EQ(out.output, c.expected) << c.name;
    EXPECT_EQ(kept_records(out), c.kept) << c.name;
  }
}

// Every record of a pass's output as the exports read it: with the cells the
// pass kept, the others cut by the output's layout.
Cells read_output(const PassOutput& out) {
  // Unlike read_back, this uses the bounds the pass kept, so it also gives the right cells for
  // output whose text alone would be cut differently.
  exports::OutputReader reader(out.output, *out.split, out.bounds);
  Cells cells;
  split::CellText cell;
  while (reader.next()) {
    std::vector<std::string>& row = cells.emplace_back();
    for (std::size_t k = 0; k < reader.cells().cells.size(); ++k) {
      reader.cell(k, cell);
      row.push_back(cell.text);
    }
  }
  return cells;
}

// A quote that never closes is an ordinary character of its cell, so it must come out unchanged
// and must not join later lines. The case with three lines is the hard one: the quotes around each
// written x,y could close the quote left open on the first line, and the records must still be
// read as three. When a word touches an open cell, its quote becomes part of the value and is
// doubled inside a new quoted form.
TEST(TextPassTest, ACellNoReplacementTouchedIsWrittenAsItStood) {
  struct Case {
    const char* name;
    std::string text;
    config::AnonConfig config;
    std::string expected;
    Cells cells;  // the output read back as the exports read it
    // The cases built with the word list expect no irregular lines, since these are looked for
    // only with column rules. With a rule, the open quote makes the line irregular even where its
    // number of cells is right.
    std::vector<std::uint64_t> irregular;
  };
  const config::Separator semi = config::SepSemicolon{};
  const auto word = [](config::Separator separator, std::string from, std::string to) {
    config::AnonConfig c = settings(std::move(separator), {}, false, true);
    c.words = {{std::move(from), std::move(to)}};
    return c;
  };
  const auto rule = [](config::Separator separator, ColumnRule column) {
    return settings(std::move(separator), {std::move(column)}, false, true);
  };
  const std::vector<Case> cases = {
      {"a last cell whose quote never closes", "x;\"b;c\n", word(semi, "x", "W"), "W;\"b;c\n", {{"W", "\"b;c"}}, {}},
      {"the same on a line a column rule finds irregular",
       "a;b\nx;\"b;c\n",
       rule(semi, col(0, fixed("W"))),
       "W;b\nW;\"b;c\n",
       {{"W", "b"}, {"W", "\"b;c"}},
       {2}},
      {"an open quote in a middle cell takes the rest of the record",
       "x;\"b;c;d\n",
       word(semi, "x", "W"),
       "W;\"b;c;d\n",
       {{"W", "\"b;c;d"}},
       {}},
      {"later lines whose written cells hold quotes stay records of their own",
       "a,b,\"c\nd,e,f\ng,h,i\n",
       rule(config::SepComma{}, col(1, fixed("x,y"))),
       "a,\"x,y\",\"c\nd,\"x,y\",f\ng,\"x,y\",i\n",
       {{"a", "x,y", "\"c"}, {"d", "x,y", "f"}, {"g", "x,y", "i"}},
       {1}},
      {"a comma", "x,\"b,c\n", word(config::SepComma{}, "x", "W"), "W,\"b,c\n", {{"W", "\"b,c"}}, {}},
      {"a tab, the blanks inside the quote kept",
       "a\t\"b\t\n",
       rule(config::SepTab{}, col(0, fixed("X"))),
       "X\t\"b\t\n",
       {{"X", "\"b"}},
       {1}},
      {"CRLF line ends",
       "x;\"b;c\r\nx;y\r\n",
       word(semi, "x", "W"),
       "W;\"b;c\r\nW;y\r\n",
       {{"W", "\"b;c"}, {"W", "y"}},
       {}},
      {"no line break at the end",
       "x;y\nx;\"b;c",
       word(semi, "x", "W"),
       "W;y\nW;\"b;c",
       {{"W", "y"}, {"W", "\"b;c"}},
       {}},
      {"doubled quotes untouched",
       "x;\"a \"\"q\"\" b\";z\n",
       word(semi, "x", "W"),
       "W;\"a \"\"q\"\" b\";z\n",
       {{"W", "a \"q\" b", "z"}},
       {}},
      // Touched cells are written in quoted form where the rule says so.
      {"doubled quotes touched",
       "x;\"a \"\"q\"\" b\";z\n",
       word(semi, "q", "Q"),
       "x;\"a \"\"Q\"\" b\";z\n",
       {{"x", "a \"Q\" b", "z"}},
       {}},
      {"an open cell a word touches is quoted",
       "x;\"b;c\n",
       word(semi, "b", "B"),
       "x;\"\"\"B;c\"\n",
       {{"x", "\"B;c"}},
       {}},
      {"an open cell a rule writes", "a;\"b;c\n", rule(semi, col(1, fixed("Z"))), "a;Z\n", {{"a", "Z"}}, {1}},
      {"an open cell deleted", "a;\"b;c\n", rule(semi, col(1, config::ModeDelete{})), "a\n", {{"a"}}, {1}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const PassOutput out = f.run_ok(c.text, c.config);
    EXPECT_EQ(out.output, c.expected) << c.name;
    EXPECT_EQ(read_output(out), c.cells) << c.name;
    EXPECT_EQ(out.stats.irregular_lines, c.irregular) << c.name;
  }
}

// The output's layout can differ from the input's, so the pass returns the separator that fits
// what it wrote, together with the split settings it was given.
TEST(TextPassTest, ThePassGivesTheLayoutOfItsOutput) {
  Fixture f;
  const config::AnonConfig config = settings(config::SepFixed{{3, 6}}, {col(1, config::ModeDelete{})}, true, false, 1);
  const PassOutput out = f.run_ok("title\nab cd ef\n", config);
  // The deleted field lay between offsets 3 and 6. Without it the last field starts at 3, and one
  // cut is left.
  EXPECT_EQ(out.split, (OutputSplit{config::SepFixed{{3}}, config.split}));
  config::AnonConfig detected = settings(config::SepAuto{}, {});
  // The separator is the one that was found, while the settings beside it still say automatic.
  EXPECT_EQ(f.run_ok("a;b\nc;d\n", detected).split, (OutputSplit{config::SepSemicolon{}, detected.split}));
}

}  // namespace
}  // namespace velisk::engine
