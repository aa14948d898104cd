/*
 * Runs the JSON pass on small documents and compares the output byte for byte, along with the
 * counters, the table entries, the progress messages and the errors. PassRun holds what one run
 * needs: a cancel flag, a clock, a recording channel, a reporter and a fresh table, and calling it
 * performs the pass. The tables of cases differ in what they check: values at rule paths, escapes,
 * free text, values left as unrecognized, and malformed input. Single tests then cover progress,
 * cancelling, the table after a failure, and valid output for generated documents.
 */
#include "core/pass/json_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/replies/progress_json.h"
#include "core/engine/document_text.h"
#include "core/json/scan.h"

namespace velisk::json {
namespace {

using config::JsonRule;
using config::Mode;
using config::PatternKind;
using config::PatternRule;
using config::WordRule;
using engine::CellForm;
using pass::PassError;
using engine::UnrecognizedCell;

// A failing case is named by its name rather than its bytes.
template <class Case>
concept Named = std::is_constructible_v<std::string_view, decltype(std::declval<const Case&>().name)>;
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case types. The constraint leaves types without a `name`, such as Counts, to the default
// printing.
template <Named Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A fixed seed, so that whatever a run derives from it comes out the same each time.
Seed test_seed() {
  Seed s;
  s.fill(3);
  return s;
}

// Every reading a second after the one before, so that every report is sent.
class SteppingClock final : public engine::ProgressClock {
 public:
  // Advances first and then returns, so the first reading is already one second after the start.
  // The field is mutable because the interface declares now() const.
  engine::MonotonicTime now() const override { return t += std::chrono::seconds(1); }

 private:
  mutable engine::MonotonicTime t{};
};

class RecordingChannel final : public engine::ProgressChannel {
 public:
  explicit RecordingChannel(std::atomic<bool>& cancel) : cancel_(cancel) {}
  // The message is stored before the count is compared, so the one that triggers the cancel is
  // itself in `sent`. After the push the size is at least 1, which is why a `cancel_at` of 0
  // matches no message.
  void send(engine::ProgressEvent event) override {
    sent.push_back(replies::progress_json(event));
    if (sent.size() == cancel_at) cancel_ = true;
  }
  std::vector<std::string> sent;
  std::size_t cancel_at = 0;  // the message after which cancel is asked; 0: never

 private:
  // The flag the reporter watches too, held by reference: it must outlive the channel.
  std::atomic<bool>& cancel_;
};

// Members are constructed in the order declared, and the later ones take the earlier: the channel
// needs `cancel`, the reporter needs `cancel`, `channel` and `clock`. Keep that order when adding
// a field. The table lives as long as the object, so a test that expects numbering to start at
// ID_1 needs a new PassRun.
struct PassRun {
  std::atomic<bool> cancel{false};
  SteppingClock clock;
  RecordingChannel channel{cancel};
  engine::ProgressReporter reporter{cancel, channel, clock};
  MappingTable table{test_seed()};

  pass::PassResult operator()(std::string_view text, const config::AnonConfig& config,
                              const search::AutomatonLimits& limits = {}) {
    return pass::run_json_pass(text, config, table, reporter, limits);
  }
};

// Everything but the rules stays at its default, so an expected change in the output can come from
// the rules alone.
config::AnonConfig with_rules(std::vector<JsonRule> rules) {
  config::AnonConfig c;
  c.json_rules = std::move(rules);
  return c;
}

// Rules sharing this mode share one sequence of tokens, whatever their paths: in the first case
// below "id" gives ID_1 and "user.name" gives ID_2.
const Mode kNumbering = config::ModeNumbering{"ID_", 1};

struct Counts {
  std::uint64_t replaced = 0;
  std::uint64_t cleared = 0;
  std::uint64_t deleted = 0;
  bool operator==(const Counts&) const = default;
};

// `output` is compared exactly, white space included, so it also fixes the layout around removed
// members.
struct RuleCase {
  const char* name;
  const char* text;
  std::vector<JsonRule> rules;
  const char* output;
  Counts counts;
};

class JsonPassRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(JsonPassRules, ReplacesTheValuesAtTheRulePaths) {
  const RuleCase& c = GetParam();
  PassRun run;
  auto r = run(c.text, with_rules(c.rules));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->output, c.output);
  const engine::ResultStats& s = r->stats;
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro's arguments at the commas. Comparing the three counters as one value shows
  // them together on failure.
  EXPECT_EQ((Counts{s.cells_replaced, s.cells_cleared, s.columns_deleted}), c.counts);
  EXPECT_EQ(s.records, scan_json(c.text)->items.size());
}

// One value of each scalar kind. The lengths matter to the mask and random cases: "ab" and 17 give
// two characters, true gives four, and null stays null.
const char* const kKinds = R"([{"s": "ab", "n": 17, "b": true, "z": null}])";
std::vector<JsonRule> on_every_kind(const Mode& mode) {
  return {{"[].s", mode}, {"[].n", mode}, {"[].b", mode}, {"[].z", mode}};
}

// The first case counts 6: id, user.name, two tags and two numbers in "v"; the rule on the object
// "user" changes nothing, so user.id stays 17. A dot in a path fits both a key "a.b" and a "b"
// inside "a", hence 3 replacements in the escapes case. Deleting an object member takes one
// neighbouring comma along, whereas an array element turns into null so that the others keep their
// index. That counts as cleared, even for an element already null, while clearing a null member
// counts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonPassRules,
    ::testing::Values(
        RuleCase{
            "NestedPathsAndArrays",
            R"({"id": 17, "user": {"name": "Ann", "id": 17}, "tags": ["x", "y"], "rows": [{"v": [1, 2]}]})",
            {{"id", kNumbering},
             {"user.name", kNumbering},
             {"tags[]", config::ModeFixed{"T"}},
             {"rows[].v[]", config::ModeMask{"*"}},
             {"user", kNumbering}},
            R"({"id": "ID_1", "user": {"name": "ID_2", "id": 17}, "tags": ["T", "T"], "rows": [{"v": ["*", "*"]}]})",
            {6, 0, 0}},
        RuleCase{"LaterRuleOfOnePathWins",
                 R"({"a": "x", "b": "x"})",
                 {{"a", config::ModeFixed{"first"}}, {"b", config::ModeFixed{"B"}}, {"a", config::ModeClear{}}},
                 R"({"a": null, "b": "B"})",
                 {1, 1, 0}},
        RuleCase{"KeysWithEscapesAreDecodedInPaths",
                 R"({"\u00e9t\u00e9": 1, "a.b": 2, "a": {"b": 3}})",
                 {{"été", config::ModeFixed{"E"}}, {"a.b", config::ModeFixed{"D"}}},
                 R"({"\u00e9t\u00e9": "E", "a.b": "D", "a": {"b": "D"}})",
                 {3, 0, 0}},
        RuleCase{"EmptyStringStays",
                 R"({"a": "", "b": ""})",
                 {{"a", kNumbering}, {"b", config::ModeMask{"*"}}},
                 R"({"a": "", "b": ""})",
                 {0, 0, 0}},
        RuleCase{"SeveralTopLevelValues",
                 "{\"a\": \"x\"}\n[{\"a\": \"y\"}] {\"a\": \"x\"}",
                 {{"a", kNumbering}, {"[].a", config::ModeFixed{"Z"}}},
                 "{\"a\": \"ID_1\"}\n[{\"a\": \"Z\"}] {\"a\": \"ID_1\"}",
                 {3, 0, 0}},
        RuleCase{"NumberingOnEveryKind",
                 kKinds,
                 on_every_kind(kNumbering),
                 R"([{"s": "ID_1", "n": "ID_2", "b": "ID_3", "z": null}])",
                 {3, 0, 0}},
        RuleCase{"MaskOnEveryKind",
                 kKinds,
                 on_every_kind(config::ModeMask{"*"}),
                 R"([{"s": "**", "n": "**", "b": "****", "z": null}])",
                 {3, 0, 0}},
        RuleCase{"FixedOnEveryKind",
                 kKinds,
                 on_every_kind(config::ModeFixed{"F"}),
                 R"([{"s": "F", "n": "F", "b": "F", "z": null}])",
                 {3, 0, 0}},
        RuleCase{"ClearOnEveryKind",
                 kKinds,
                 on_every_kind(config::ModeClear{}),
                 R"([{"s": null, "n": null, "b": null, "z": null}])",
                 {0, 3, 0}},
        RuleCase{"DeleteOnEveryKind", kKinds, on_every_kind(config::ModeDelete{}), "[{}]", {0, 0, 4}},
        RuleCase{"DeleteFirstMember",
                 "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}",
                 {{"a", config::ModeDelete{}}},
                 "{\n  \"b\": 2,\n  \"c\": 3\n}",
                 {0, 0, 1}},
        RuleCase{"DeleteMiddleMember",
                 "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}",
                 {{"b", config::ModeDelete{}}},
                 "{\n  \"a\": 1,\n  \"c\": 3\n}",
                 {0, 0, 1}},
        RuleCase{"DeleteLastMember",
                 "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}",
                 {{"c", config::ModeDelete{}}},
                 "{\n  \"a\": 1,\n  \"b\": 2\n}",
                 {0, 0, 1}},
        RuleCase{"DeleteFirstAndLastMembers",
                 R"({"a": 1, "b": 2, "c": 3})",
                 {{"a", config::ModeDelete{}}, {"c", config::ModeDelete{}}},
                 R"({"b": 2})",
                 {0, 0, 2}},
        RuleCase{"DeleteEveryMemberKeepsTheBracesAndTheirWhiteSpace",
                 "{ \"a\": 1, \"b\": {\"c\": 2}, \"d\": 3 }",
                 {{"a", config::ModeDelete{}}, {"b.c", config::ModeDelete{}}, {"d", config::ModeDelete{}}},
                 "{ \"b\": {} }",
                 {0, 0, 3}},
        RuleCase{"DeleteInAnArrayPutsNull",
                 R"({"a": [1, "x", null]})",
                 {{"a[]", config::ModeDelete{}}},
                 R"({"a": [null, null, null]})",
                 {0, 3, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(JsonPass, RandomModeWritesAStringOfItsCharsetForEveryKind) {
  PassRun run;
  auto r = run(kKinds, with_rules(on_every_kind(config::ModeRandom{config::Charset::digits})));
  ASSERT_TRUE(r.ok());
  // regex_match has to cover the whole output, so this checks the layout as well as the digits: as
  // many as the value had characters, and quoted even for the number and the boolean.
  EXPECT_TRUE(std::regex_match(r->output, std::regex(R"(\[\{"s": "\d\d", "n": "\d\d", "b": "\d{4}", "z": null\}\])")))
      << r->output;
  EXPECT_EQ(r->stats.cells_replaced, 3u);
  // One entry for each of the three replaced values; the null makes none.
  EXPECT_EQ(r->stats.new_entries, 3u);
}

struct EscapeCase {
  const char* name;
  const char* text;
  config::AnonConfig config;
  const char* output;
  std::vector<std::string> originals;  // of the entries made
};

class JsonPassEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonPassEscapes, DecodesValuesAndWritesTheWritersEscapes) {
  const EscapeCase& c = GetParam();
  PassRun run;
  auto r = run(c.text, c.config);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->output, c.output);
  std::vector<std::string> originals;
  // Entries are read in table order and hold the decoded text, so an original written with escapes
  // appears here as plain characters.
  for (const TableEntryView e : run.table.entries()) originals.emplace_back(e.original);
  EXPECT_EQ(originals, c.originals);
}

config::AnonConfig with_words(std::vector<WordRule> words) {
  config::AnonConfig c;
  c.words = std::move(words);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonPassEscapes,
    ::testing::Values(EscapeCase{"UnicodeEscapesAndSurrogatePairsAreDecoded",
                                 R"({"a": "\u00e9t\u00E9", "b": "\ud83d\ude00", "c": "x\/y\"\\"})",
                                 with_rules({{"a", kNumbering}, {"b", kNumbering}, {"c", kNumbering}}),
                                 R"({"a": "ID_1", "b": "ID_2", "c": "ID_3"})",
                                 {"été", "😀", "x/y\"\\"}},
                      EscapeCase{"ReplacementsAreWrittenWithShortFormsAndLowerHex",
                                 R"({"a": 1})",
                                 with_rules({{"a", config::ModeFixed{"q\"b\\s/\b\f\n\r\t\x01\x1f é😀"}}}),
                                 R"({"a": "q\"b\\s/\b\f\n\r\t\u0001\u001f é😀"})",
                                 {}},
                      EscapeCase{"AStringWithAReplacementIsWrittenAnew",
                                 R"({"a": "caf\u00e9 Paris \/ \t x", "b": "caf\u00e9 \/"})",
                                 with_words({{"Paris", "P\n"}}),
                                 R"({"a": "café P\n / \t x", "b": "caf\u00e9 \/"})",
                                 {"Paris"}},
                      EscapeCase{"AWordSpelledWithEscapesIsFound",
                                 R"(["\u0050aris"])",
                                 with_words({{"Paris", "P"}}),
                                 R"(["P"])",
                                 {"Paris"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The three counters tell the sources of a replacement apart. They default to 0, so a case that
// names none still asserts that nothing was counted.
struct FreeTextCase {
  const char* name;
  const char* text;
  config::AnonConfig config;
  const char* output;
  std::uint64_t words = 0;
  std::uint64_t global = 0;
  std::uint64_t patterns = 0;
};

class JsonPassFreeText : public ::testing::TestWithParam<FreeTextCase> {};

TEST_P(JsonPassFreeText, ReplacesInsideStringsAndKeys) {
  const FreeTextCase& c = GetParam();
  PassRun run;
  auto r = run(c.text, c.config);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->output, c.output);
  EXPECT_EQ(r->stats.words_replaced, c.words);
  EXPECT_EQ(r->stats.global_replaced, c.global);
  EXPECT_EQ(r->stats.patterns_replaced, c.patterns);
}

// "17" and "true" are on the list to show that free text means strings and keys only: a bare 17 or
// true stays, while the string "17 true" becomes "N T".
config::AnonConfig words_and(std::vector<JsonRule> rules) {
  config::AnonConfig c = with_words({{"Paris", "VILLE"}, {"17", "N"}, {"true", "T"}});
  c.json_rules = std::move(rules);
  return c;
}

// The rule numbers the names; with the switch on, a value found by the rule is then also replaced
// where it occurs in other strings.
config::AnonConfig global_values(bool on) {
  config::AnonConfig c = with_rules({{"[].name", kNumbering}});
  c.global_values = on;
  return c;
}

config::AnonConfig detecting(PatternKind kind) {
  config::AnonConfig c;
  c.patterns = {PatternRule{kind, true, "", 1}};
  return c;
}

// The first case counts 4 words: the key "Paris", the one in "in Paris", and both words of "t".
// The "Paris" key inside "gone" is deleted with its member and is not counted. Text put in by a
// rule is not searched again, so "Paris x" stays as written. With global values on, only the
// occurrence in "note" counts as global, not the name that the rule itself replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonPassFreeText,
    ::testing::Values(FreeTextCase{"WordsInValuesAndKeysButNotInRemovedMembers",
                                   R"({"Paris": "in Paris", "gone": {"Paris": 1}, "n": 17, "b": true, "t": "17 true"})",
                                   words_and({{"gone.Paris", config::ModeDelete{}}}),
                                   R"({"VILLE": "in VILLE", "gone": {}, "n": 17, "b": true, "t": "N T"})", 4},
                      FreeTextCase{"KeysAroundSeveralRemovedMembers",
                                   R"({"a": {"Paris": 1, "k": 2}, "b": {"Paris": 3}, "Paris": {"Paris": 4}})",
                                   words_and({{"a.Paris", config::ModeDelete{}}, {"b.Paris", config::ModeDelete{}}}),
                                   R"({"a": {"k": 2}, "b": {}, "VILLE": {"VILLE": 4}})", 2},
                      FreeTextCase{"ARuleValueIsNotSearched", R"({"a": "Paris", "b": "Paris"})",
                                   words_and({{"a", config::ModeFixed{"Paris x"}}}),
                                   R"({"a": "Paris x", "b": "VILLE"})", 1},
                      FreeTextCase{"GlobalValuesOn", R"([{"name": "Blue Lagoon"}, {"note": "at Blue Lagoon"}])",
                                   global_values(true), R"([{"name": "ID_1"}, {"note": "at ID_1"}])", 0, 1},
                      FreeTextCase{"GlobalValuesOff", R"([{"name": "Blue Lagoon"}, {"note": "at Blue Lagoon"}])",
                                   global_values(false), R"([{"name": "ID_1"}, {"note": "at Blue Lagoon"}])"},
                      FreeTextCase{"EmailDetection", R"({"to": "ann@example.org, bob@example.org", "n": 3})",
                                   detecting(PatternKind::email), R"({"to": "EMAIL_1, EMAIL_2", "n": 3})", 0, 0, 2}),
    [](const auto& p) { return std::string(p.param.name); });

struct UnreadCase {
  const char* name;
  const char* text;
  config::AnonConfig config;
  const char* output;
  std::vector<UnrecognizedCell> cells;
  // Line numbers start at 1 and a line is listed once, however many unread values it holds.
  std::vector<std::uint64_t> lines;
};

class JsonPassUnrecognized : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(JsonPassUnrecognized, KeepsTheValuesWithTheirOutputSpans) {
  const UnreadCase& c = GetParam();
  PassRun run;
  auto r = run(c.text, c.config);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->output, c.output);
  EXPECT_EQ(r->stats.unrecognized_cells, c.cells);
  EXPECT_EQ(r->stats.cells_unrecognized, c.cells.size());
  EXPECT_EQ(r->stats.unrecognized_lines, c.lines);
}

// The form is JsonString for numbers and booleans too. `start` and `end` are a half-open byte
// range in the output, quotes included for a string. `is_mac` tells whether the rule wanted a MAC
// address or an IP address.
UnrecognizedCell unread(const char* value, std::uint64_t start, std::uint64_t end, bool is_mac) {
  return {CellForm::JsonString, 0, value, start, end, is_mac};
}

// The "id" rule succeeds and lengthens the text ahead of the unread values, so positions taken
// from the input would not match the expected ones.
config::AnonConfig unreadable_rules(bool words) {
  config::AnonConfig c = words ? with_words({{"Paris", "VILLE"}}) : config::AnonConfig{};
  c.json_rules = {{"id", kNumbering},
                  {"mac", config::ModeFakeMac{}},
                  {"ip", config::ModeFakeIp{}},
                  {"on", config::ModeFakeMac{}}};
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonPassUnrecognized,
    ::testing::Values(UnreadCase{"StringNumberAndBoolean",
                                 "{\"id\": 7, \"mac\": \"abc\",\n \"ip\": 17, \"on\": true}",
                                 unreadable_rules(false),
                                 "{\"id\": \"ID_1\", \"mac\": \"abc\",\n \"ip\": 17, \"on\": true}",
                                 {unread("abc", 22, 27, true), unread("17", 36, 38, false),
                                  unread("true", 46, 50, true)},
                                 {1, 2}},
                      UnreadCase{"AStringStillGetsTheFreeTextPass",
                                 "{\"x\": 0,\n\"id\": 7,\n\"mac\": \"n/a Paris\"}",
                                 unreadable_rules(true),
                                 "{\"x\": 0,\n\"id\": \"ID_1\",\n\"mac\": \"n/a VILLE\"}",
                                 {unread("n/a Paris", 30, 41, true)},
                                 {3}}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadJsonCase {
  const char* name;
  std::string text;
  std::uint64_t position;
};

class JsonPassBadJson : public ::testing::TestWithParam<BadJsonCase> {};

TEST_P(JsonPassBadJson, AnswersThePositionOfTheFirstFault) {
  PassRun run;
  auto r = run(GetParam().text, with_rules({{"a", kNumbering}}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PassError::Kind::BadJson);
  EXPECT_EQ(r.error().position, GetParam().position);
  // Malformed input is answered before the first progress message.
  EXPECT_TRUE(run.channel.sent.empty());
}

// Positions are zero-based byte offsets: in the missing value case, 6 is the closing brace found
// where a value should start. An unclosed document is reported at its end, 8 for a text of 8
// bytes. The deep case fails at the 513th opening bracket, offset 512. A lone scalar is refused at
// its first byte, since the top level takes objects and arrays.
INSTANTIATE_TEST_SUITE_P(Cases, JsonPassBadJson,
                         ::testing::Values(BadJsonCase{"Empty", "", 0}, BadJsonCase{"TopLevelScalar", R"("a")", 0},
                                           BadJsonCase{"MissingValue", R"({"a": })", 6},
                                           BadJsonCase{"TrailingComma", "[1,]", 3},
                                           BadJsonCase{"TextAfterTheValue", R"({"a": 1} x)", 9},
                                           BadJsonCase{"Unclosed", R"({"a": [1)", 8},
                                           BadJsonCase{"TooDeep", std::string(513, '[') + std::string(513, ']'), 512}),
                         [](const auto& p) { return std::string(p.param.name); });

// The values of a document with this many scalars, one per array element.
std::string numbers(std::size_t count) {
  std::string text = "[";
  // No comma before the first element: a count of 3 gives "[0,0,0]", and 0 would give "[]".
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "0" : ",0";
  return text + "]";
}

TEST(JsonPass, ReportsEveryTwoThousandValuesAndAtTheEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> sent;
  };
  // The total counts scalars, so empty containers make it 0, and the opening message is then also
  // the last. With 4001 values the reports fall at 0, 2000, 4000 and the end. The stepping clock
  // matters here: a report dropped for coming too soon would break the list.
  const Case cases[] = {
      {R"({"a": [], "b": {}})", {R"({"done":0,"total":0})"}},
      {numbers(3), {R"({"done":0,"total":3})", R"({"done":3,"total":3})"}},
      {numbers(4001),
       {R"({"done":0,"total":4001})", R"({"done":2000,"total":4001})", R"({"done":4000,"total":4001})",
        R"({"done":4001,"total":4001})"}},
  };
  for (const Case& c : cases) {
    PassRun run;
    auto r = run(c.text, with_rules({{"[]", config::ModeMask{"*"}}}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(run.channel.sent, c.sent);
    EXPECT_EQ(r->stats.records, scan_json(c.text)->items.size());
    // Picks the document without scalars, where the rule has nothing to act on and the output must
    // equal the input.
    if (c.sent.size() == 1) {
      EXPECT_EQ(r->output, c.text);
    }
  }
}

TEST(JsonPass, CancelStopsTheLoopOverTheValues) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t cancel_at;  // the message after which cancel is asked
    std::size_t messages;   // sent before the pass stopped
  };
  // 3 MiB per string. That document has four values, far below the 2000 between reports, so its
  // second message can only come from within the strings.
  const std::string huge(3u << 20, 'x');
  const Case cases[] = {
      {"AfterTheFirstReport", numbers(5000), 1, 1},
      {"AfterTheReportAt2000", numbers(5000), 2, 2},
      // Within long strings the page still hears from the run, and a cancel is heard.
      {"InsideLongStrings", "[\"" + huge + "\", \"" + huge + "\", \"" + huge + "\", 1]", 2, 2},
  };
  for (const Case& c : cases) {
    PassRun run;
    // Has to be set before the run, since the channel compares it as messages arrive. The count
    // checked afterwards shows that no closing report follows a cancel.
    run.channel.cancel_at = c.cancel_at;
    auto r = run(c.text, with_rules({{"[]", kNumbering}}));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, PassError::Kind::Cancelled) << c.name;
    EXPECT_EQ(run.channel.sent.size(), c.messages) << c.name;
  }
}

// A pass that fails early leaves the table it was given as it was: no entry,
// no reserved token, nothing from the global-value step.
TEST(JsonPass, AnEarlyFailureLeavesTheTableUntouched) {
  struct Case {
    const char* name;
    const char* text;
    bool cancel;
    search::AutomatonLimits limits;
    PassError::Kind kind;
  };
  // Holds what a run that got further would leave traces of: "ID_5", which looks like a token and
  // would be reserved, a name to number and an address to replace.
  const char* const document = R"([{"name": "ID_5"}, {"name": "Ann"}, {"ip": "10.0.0.1"}])";
  // The failures come from three places: reading the text, a cancel already set at the start, and
  // the word list, where tight limits replace the defaults that other tests use with the same
  // word.
  const Case cases[] = {
      {"BadJson", R"([{"name": "Ann"},])", false, {}, PassError::Kind::BadJson},
      {"CancelBeforeTheFirstValue", document, true, {}, PassError::Kind::Cancelled},
      {"WordListThatCannotBePrepared", document, false, {1, 16u << 20}, PassError::Kind::Other},
  };
  for (const Case& c : cases) {
    PassRun run;
    // One entry is present beforehand, so that "untouched" means kept as well as not added to.
    run.table.append_entry("num:ID_", "ID_1", "earlier");
    config::AnonConfig config = with_rules({{"[].name", kNumbering}, {"[].ip", config::ModeFakeIp{}}});
    config.global_values = true;
    config.words = {{"Paris", "VILLE"}};
    run.cancel = c.cancel;
    auto r = run(c.text, config, c.limits);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name;
    ASSERT_EQ(run.table.entries().size(), 1u) << c.name;
    EXPECT_EQ(run.table.entries()[0].to_entry(), (TableEntry{"num:ID_", "ID_1", "earlier"})) << c.name;
    EXPECT_FALSE(run.table.is_reserved_token("num:ID_", "ID_5")) << c.name;
    // Zero despite the entry above, because appending an entry opens no numbering group; a group
    // here would mean that the run had begun to number.
    EXPECT_EQ(run.table.group_count(), 0u) << c.name;
  }
}

TEST(JsonPass, CountsTheEntriesItAdds) {
  PassRun run;
  run.table.append_entry("num:ID_", "ID_1", "earlier");
  auto r = run(R"([{"n": "ID_2"}, {"n": "Ann"}, {"n": "Ann"}, {"n": "Bob"}])", with_rules({{"[].n", kNumbering}}));
  ASSERT_TRUE(r.ok());
  // No value gets ID_2, which the data holds; the value ID_2 itself is numbered like any other.
  EXPECT_EQ(r->output, R"([{"n": "ID_1"}, {"n": "ID_3"}, {"n": "ID_3"}, {"n": "ID_4"}])");
  // ID_2, Ann and Bob make one entry each. The second Ann reuses hers, and the entry appended
  // beforehand is not counted.
  EXPECT_EQ(r->stats.new_entries, 3u);
}

// Valid JSON in, valid JSON out: documents made of escapes, raw combining
// marks (after escapes too), identifiers and plain text, in keys and
// values, composed as a new document is and run with rules and every
// detection, always come out as JSON.
TEST(JsonPassProperty, EveryRunOfAValidDocumentWritesValidJson) {
  // The escapes are spelled out as source text, and the three \xcc pairs are raw combining marks.
  // Their meeting is the hard case: the "n" of \n followed by an acute accent must not be composed
  // into ń, which would leave a backslash before a letter that JSON does not allow.
  const std::vector<std::string> pieces = {"\\n",
                                           "\\t",
                                           "\\r",
                                           "\\b",
                                           "\\f",
                                           "\\\"",
                                           "\\\\",
                                           "\\/",
                                           "\\u003e",
                                           "\\u00E9",
                                           "\\u004a",
                                           "\\uD83D\\uDE00",
                                           "\xcc\x81",
                                           "\xcc\xa7",
                                           "\xcc\xb8",
                                           "e",
                                           "<",
                                           "Marie",
                                           " ",
                                           "10.0.0.1",
                                           "jean@exemple.fr",
                                           "06 12 34 56 78",
                                           "00-11-22-33-44-55",
                                           "\xe6\x97\xa5",
                                           "\xc3\xa9",
                                           "DE89 3704 0044 0532 0130 00"};
  const Mode modes[] = {kNumbering,           config::ModeMask{"*"}, config::ModeFixed{"X"},
                        config::ModeDelete{}, config::ModeFakeIp{},  config::ModeClear{}};
  std::mt19937 rng(46);
  // Joins zero to five pieces, so empty strings and empty keys occur too.
  const auto string_of = [&] {
    std::string s = "\"";
    for (std::size_t n = rng() % 6; n > 0; --n) s += pieces[rng() % pieces.size()];
    return s + "\"";
  };
  for (int round = 0; round < 400; ++round) {
    std::string doc = "[";
    for (std::size_t r = 1 + rng() % 4; r > 0; --r) {
      doc +=
          "{\"nom\": " + string_of() + ", " + string_of() + ": " + string_of() + ", \"ip\": [" + string_of() + ", 1]}";
      if (r > 1) doc += ", ";
    }
    doc += "]";
    // Checks the generator first, so that a failure further down concerns the preparation or the
    // pass and not the document itself.
    ASSERT_TRUE(check_json(doc).ok()) << doc;
    // Preparation changes its argument in place; `doc` keeps the generated text for the failure
    // messages.
    std::string text = doc;
    ASSERT_TRUE(engine::prepare_document_text(text).json) << doc << " -> " << text;
    // Both indices run over the six modes, the second with the 6 written out, so a mode added to
    // the array needs that number changed as well.
    config::AnonConfig c = with_rules({{"[].nom", modes[rng() % std::size(modes)]}, {"[].ip", modes[rng() % 6]}});
    c.words = {{"Marie", "PRENOM"}};
    for (PatternKind kind : {PatternKind::email, PatternKind::phoneFr, PatternKind::iban, PatternKind::nir,
                             PatternKind::mac, PatternKind::ip})
      c.patterns.push_back({kind, true, "", 1});
    PassRun run;
    const auto done = run(text, c);
    ASSERT_TRUE(done.ok()) << doc;
    EXPECT_TRUE(check_json(done->output).ok()) << doc << "\n -> " << done->output;
  }
}

}  // namespace
}  // namespace velisk::json
