// The text pass shared among threads gives, byte for byte, what it gives on
// one: the output, the statistics, the kept bounds and the table, down to
// what the table issues next.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/detect/detect.h"
#include "core/pass/text_pass.h"
#include "unit/pass/threads_test_support.h"

namespace velisk::pass {
namespace {

using threads_test::entries_of;
using threads_test::FineRunner;
using threads_test::random_mode;

using config::ColumnRule;
using config::PatternKind;

// Cells stand here in their written form, quotes included, since random_document pastes them in
// without escaping. Order matters: FixedWidthColumnsGiveWhatOneThreadGives draws from the first
// nine entries only, so those must stay free of line breaks. A new value belongs after them.
const std::vector<std::string> kValues = {"Jean",
                                          "Marie",
                                          "DUPONT",
                                          "Dupont",
                                          "dupont ",
                                          "\xc3\x89lodie",
                                          "Zo\xc3\xab",
                                          "jean.dupont@example.fr",
                                          "a.b@mail.com",
                                          "10.0.0.1",
                                          "192.168.1.20",
                                          "0.0.0.0",
                                          "127.0.0.1",
                                          "fe80::1",
                                          "00:1A:2B:3C:4D:5E",
                                          "ff:ff:ff:ff:ff:ff",
                                          "001a2b3c4d5e",
                                          "06 12 34 56 78",
                                          "+33 6 12 34 56 78",
                                          "FR76 3000 6000 0112 3456 7890 189",
                                          "185057800608436",
                                          "CLI_7",
                                          "CLI_007",
                                          "n/a",
                                          "",
                                          "  ",
                                          "Marie Dupont vit au 10.0.0.1",
                                          "\"Dupont, Jean\"",
                                          "\"ligne\nsuivante\"",
                                          "\"dit \"\"Jean\"\"\"",
                                          "x;y",
                                          "Jean\tMarie",
                                          "MARIE",
                                          "marie",
                                          "::1",
                                          "::ffff:127.0.0.1",
                                          "::ffff:10.1.2.3",
                                          "00:00:00:00:00:00",
                                          "FF-FF-FF-FF-FF-FF",
                                          "Ff:fF:ff:ff:ff:ff",
                                          "0000.0000.0000",
                                          "FE80::1"};

// Every choice comes from rng, so a test can rebuild a failing document from its seed. An added,
// removed or reordered draw changes the rest of the document and whatever the caller draws
// afterwards.
std::string random_document(std::mt19937& rng, std::string_view sep, std::size_t records) {
  std::string doc;
  const std::size_t fields = 2 + rng() % 4;
  for (std::size_t r = 0; r < records; ++r) {
    // A blank line takes the place of a record and counts towards `records`, so the document can
    // hold fewer filled records than asked for.
    if (rng() % 29 == 0) {
      doc += rng() % 2 ? "\n" : "   \r\n";
      continue;
    }
    std::size_t n = fields;
    // Now and then a record is one field too long or too short. Adding std::size_t(-1) wraps round
    // to n - 1; as fields is at least 2, n never falls below 1. With fields = 2 such a record gets
    // 3 cells or 1.
    if (rng() % 17 == 0) n += rng() % 2 ? 1 : std::size_t(-1);
    for (std::size_t f = 0; f < n; ++f) {
      if (f != 0) doc += sep;
      // The raw paste varies the shape further: under ";" the value "x;y" counts as two cells, and
      // the quoted value with a line break spreads its record over two lines.
      doc += kValues[rng() % kValues.size()];
    }
    doc += rng() % 7 == 0 ? "\r\n" : "\n";
  }
  // A third of the documents end without a line break, so the last record has to be closed by the
  // end of the text.
  if (rng() % 3 == 0) doc += "last line without a break";
  return doc;
}

config::AnonConfig random_settings(std::mt19937& rng, config::Separator separator) {
  config::AnonConfig c;
  // The draws sit inside braces, which C++ evaluates from left to right, so they take their
  // numbers from rng in a fixed order.
  c.split = config::SplitConfig{std::move(separator), rng() % 2 == 0, rng() % 3, rng() % 3 != 0};
  const std::size_t rules = rng() % 4;
  // Columns are drawn from 0 to 3 while a record may have fewer cells, so a rule can name a column
  // that some records lack, and two rules can fall on the same one. The fixed text "X;Y" holds a
  // separator, which makes the answer itself awkward to write under ";".
  for (std::size_t i = 0; i < rules; ++i)
    c.columns.push_back(ColumnRule{rng() % 4, std::nullopt, random_mode(rng, "X;Y")});
  threads_test::random_free_text(rng, c);
  return c;
}

using Runs = threads_test::Runs<run_text_pass>;

// The text pass's answer also carries its layout and kept bounds.
void expect_same(const PassResult& one, const PassResult& many) {
  // same_reply returns true only when both runs succeeded. Two equal errors also stop here,
  // because neither result then has a value to dereference.
  if (!threads_test::same_reply(one, many)) return;
  EXPECT_EQ(one->split, many->split);
  EXPECT_EQ(one->bounds, many->bounds);
}

TEST(TextPassThreads, RandomDocumentsAndSettingsGiveWhatOneThreadGives) {
  // Each pair holds the setting given to the pass and the string written between cells. They need
  // not be the same text: SepSpaces{2} meets three spaces, and SepAuto has to find the ";" by
  // itself.
  const std::vector<std::pair<config::Separator, std::string>> separators = {
      {config::SepSemicolon{}, ";"}, {config::SepComma{}, ","}, {config::SepTab{}, "\t"},
      {config::SepSpaces{2}, "   "}, {config::SepAuto{}, ";"},  {config::SepCustom{"::"}, "::"}};
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const auto& [separator, sep] = separators[rng() % separators.size()];
    // The three texts share one separator but not their number of fields, which each call draws
    // anew. `earlier` is there to fill the tables, so that `text` meets values already known as
    // well as new ones.
    const std::string earlier = random_document(rng, sep, 20);
    const std::string text = random_document(rng, sep, 60 + rng() % 300);
    const std::string later = random_document(rng, sep, 30);
    const config::AnonConfig config = random_settings(rng, separator);
    // One to four threads, with chunks of 1 to 400 bytes: the smallest are shorter than most
    // records, the largest hold several.
    FineRunner runner(1 + rng() % 4, 1 + rng() % 400);

    Runs one, many;
    threads_test::expect_threads_agree(one, many, earlier, text, later, config, runner, expect_same);
  }
}

TEST(TextPassThreads, FixedWidthColumnsGiveWhatOneThreadGives) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::string text;
    for (std::size_t r = 0; r < 200; ++r) {
      std::string line;
      for (int f = 0; f < 3; ++f) {
        std::string v = kValues[rng() % 9];
        v.resize(8, ' ');
        line += v;
      }
      text += line + "\n";
    }
    config::AnonConfig config = random_settings(rng, config::SepFixed{{8, 16}});
    FineRunner runner(3, 1 + rng() % 300);
    Runs one, many;
    const PassResult a = one.pass(text, config, engine::sequential_runner());
    const PassResult b = many.pass(text, config, runner);
    expect_same(a, b);
    EXPECT_EQ(entries_of(one.table), entries_of(many.table));
  }
}

// Records whose quote never closes are written as they stood, and the lines
// after them, whose written cells gain quotes, stay records of their own.
TEST(TextPassThreads, UnclosedQuotesGiveWhatOneThreadGives) {
  // The first and fourth lines open a quote that never closes; the third has a well-formed quoted
  // cell with doubled quotes inside. Mixed at random, they put open quotes next to records that
  // must still be read on their own.
  const std::vector<std::string> lines = {"Marie;\"ouvert;x", "Marie;dit Jean;z", "a;\"Jean \"\"J\"\"\";c",
                                          "Jean;b;\"c", "a;b;c"};
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 400; ++i) text += lines[rng() % lines.size()] + (rng() % 5 == 0 ? "\r\n" : "\n");
  // The text also ends inside an open quote, with no line break after it.
  text += "Marie;\"ouvert";
  for (const bool rule : {false, true}) {
    SCOPED_TRACE(rule);
    config::AnonConfig config;
    config.split = config::SplitConfig{config::SepSemicolon{}, false, 0, true};
    // The replacement for "Jean" holds both a quote and the separator, so a cell that receives it
    // must be quoted to remain one cell.
    config.words = {{"Marie", "PRENOM"}, {"Jean", "J\"n;"}};
    if (rule) config.columns = {ColumnRule{1, std::nullopt, config::ModeNumbering{"CLI_", 1}}};
    FineRunner runner(3, 48);
    Runs one, many;
    threads_test::expect_threads_agree(one, many, "Marie;\"x\n", text, "Jean;\"y\n", config, runner,
                                       [](const PassResult& a, const PassResult& b) {
                                         expect_same(a, b);
                                         // The document's open cells are there as they stood.
                                         if (a.ok() && a->output.size() > 100) {
                                           // The comparison runs for `text` and again for `later`,
                                           // which is only eight bytes long and has no such cell;
                                           // the size test above keeps this check to the long
                                           // answer.
                                           EXPECT_NE(a->output.find(";\"c\n"), std::string::npos);
                                         }
                                       });
  }
}

// Records that only rules touch are written again from what their recording
// noted: answers that must be quoted, that hold a line break or the
// separator, cells of removed columns, several rules on one column.
TEST(TextPassThreads, RecordsOnlyRulesTouchGiveWhatOneThreadGives) {
  using config::ModeClear;
  using config::ModeDelete;
  using config::ModeFixed;
  using config::ModeNumbering;
  // `separator` is the setting and `sep` the string random_document writes, so the two must agree.
  // `quotes` becomes the last field of SplitConfig.
  struct Case {
    config::Separator separator;
    std::string sep;
    bool quotes;
    std::vector<ColumnRule> rules;
  };
  // The position of a case matters: its index picks the seed and one of the split settings below,
  // so a case inserted in the middle changes the documents of those after it. Add new ones at the
  // end.
  const std::vector<Case> cases = {
      {config::SepSemicolon{},
       ";",
       true,
       {{0, std::nullopt, ModeNumbering{"A;B_", 1}}, {2, std::nullopt, ModeFixed{"l1\nl2"}}}},
      {config::SepSemicolon{},
       ";",
       false,
       {{1, std::nullopt, ModeNumbering{"Q\"_", 1}}, {2, std::nullopt, ModeFixed{"x;y"}}}},
      {config::SepComma{},
       ",",
       true,
       {{0, std::nullopt, ModeDelete{}},
        {0, std::nullopt, ModeNumbering{"D_", 1}},
        {1, std::nullopt, ModeClear{}},
        {1, std::nullopt, ModeNumbering{"T_", 3}},
        {3, std::nullopt, ModeFixed{"r\r"}}}},
      {config::SepCustom{"::"},
       "::",
       true,
       {{1, std::nullopt, ModeDelete{}}, {2, std::nullopt, ModeNumbering{"C::_", 1}}}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    std::mt19937 rng(static_cast<unsigned>(k + 7));
    const Case& c = cases[k];
    // Words, patterns and global values are left unset, so that column rules alone change the
    // records.
    config::AnonConfig config;
    config.split = config::SplitConfig{c.separator, k % 2 == 0, 0, c.quotes};
    config.columns = c.rules;
    FineRunner runner(3, 1 + rng() % 200);
    Runs one, many;
    threads_test::expect_threads_agree(one, many, random_document(rng, c.sep, 10), random_document(rng, c.sep, 400),
                                       random_document(rng, c.sep, 10), config, runner, expect_same);
  }
}

TEST(TextPassThreads, AnAnswerThatBeliesItsGuessCostsItsChunkAlone) {
  std::string text;
  for (int i = 0; i < 50; ++i)
    text += i == 25 ? "x;02:00:00:00:00:01;y\n" : "x;02:00:00:00:00:1" + std::to_string(i % 10) + ";y\n";
  config::AnonConfig config;
  config.split = config::SplitConfig{config::SepSemicolon{}, false, 0, true};
  config.patterns = {{PatternKind::mac, true, "", 1}};
  threads_test::expect_belied_chunks_done_again<run_text_pass>(text, config, 1);
}

// The bar's total is the run's records (twice with the global values) from
// the first message on, on one thread as on eight, and done never steps back:
// not while the text is cut, nor from one phase to the next.
TEST(TextPassThreads, ProgressHasOneTotalAndNeverStepsBack) {
  std::mt19937 rng(21);
  const std::string plain = random_document(rng, ";", 3000);
  // Records over several lines: fewer records than lines.
  const std::string quoted = [] {
    std::string text;
    // Every third record covers two lines, so 3000 records take 4000 lines. A total counted in
    // lines would show up here.
    for (int i = 0; i < 3000; ++i) text += i % 3 == 0 ? "\"Jean\nDupont\";10.0.0.1\n" : "Marie;x\n";
    return text;
  }();
  for (const std::string* text : {&plain, &quoted}) {
    for (const bool global : {false, true}) {
      SCOPED_TRACE(testing::Message() << (text == &plain ? "plain" : "quoted") << (global ? ", global values" : ""));
      config::AnonConfig config;
      config.split = config::SplitConfig{config::SepSemicolon{}, false, 0, true};
      config.columns = {ColumnRule{0, std::nullopt, config::ModeNumbering{"CLI_", 1}}};
      config.patterns = {{PatternKind::ip, true, "", 1}};
      config.global_values = global;
      // The expected total comes from the splitter under the same settings, not from the 3000
      // asked for, since blank lines and quoted line breaks make the two differ.
      const std::uint64_t records = detect::detect_and_split(*text, config.split).records.size();
      FineRunner eight(8, 256);
      threads_test::expect_steady_progress(threads_test::progress_of<run_text_pass>(*text, config,
                                                                                    engine::sequential_runner()),
                                           global ? 2 * records : records);
      threads_test::expect_steady_progress(threads_test::progress_of<run_text_pass>(*text, config, eight),
                                           global ? 2 * records : records);
    }
  }
}

TEST(TextPassThreads, CancelStopsARunOnThreads) {
  std::mt19937 rng(5);
  const std::string text = random_document(rng, ";", 3000);
  config::AnonConfig config;
  config.split = config::SplitConfig{config::SepSemicolon{}, false, 0, true};
  config.columns = {ColumnRule{0, std::nullopt, config::ModeNumbering{"CLI_", 1}}};
  FineRunner runner(3, 64);
  Runs run;
  // The flag is raised before the pass starts, so the run must notice it by itself and answer with
  // the Cancelled error instead of a partial output.
  run.cancel = true;
  const PassResult r = run.pass(text, config, runner);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PassError::Kind::Cancelled);
}

TEST(TextPassThreads, TheLastProgressIsTheWholeRun) {
  std::mt19937 rng(9);
  const std::string text = random_document(rng, ";", 2000);
  config::AnonConfig config;
  config.split = config::SplitConfig{config::SepSemicolon{}, false, 0, true};
  config.columns = {ColumnRule{1, std::nullopt, config::ModeNumbering{"CLI_", 1}}};
  // Global values double the total, so a run whose last event came from the end of its first phase
  // would stop at half and fail the final check.
  config.global_values = true;
  FineRunner runner(2, 128);
  Runs run;
  ASSERT_TRUE(run.pass(text, config, runner).ok());
  // Without this check, a channel left at 0 of 0 would satisfy the equality below. Runs uses the
  // reporter's default clock, not the stepping one, so the closing event has to arrive even when
  // reports follow each other closely.
  EXPECT_GT(run.channel.last.total, 0u);
  EXPECT_EQ(run.channel.last.done, run.channel.last.total);
}

}  // namespace
}  // namespace velisk::pass
