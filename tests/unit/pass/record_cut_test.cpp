// Records cut on several threads are the records of one cut, line numbers
// included, wherever a quoted cell over several lines meets a stretch's end.
#include "core/pass/record_cut.h"

#include <gtest/gtest.h>

#include <random>

#include "unit/pass/threads_test_support.h"
#include "unit/random_text.h"

namespace velisk::pass {
namespace {

// Three threads that cut stretches of a few bytes.
using threads_test::FineRunner;

// A driver of the runner's threads for `text`, with a control of its own.
struct CutRun {
  explicit CutRun(engine::TaskRunner& runner, std::string_view text) : driver(runner, table, control, text) {}
  std::atomic<bool> cancel{false};
  threads_test::NullChannel channel;
  engine::ProgressReporter reporter{cancel, channel};
  RunControl control{reporter};
  MappingTable table{threads_test::test_seed()};
  Driver driver;
};

TEST(RecordCut, StretchesJoinIntoTheRecordsOfOneCut) {
  const std::vector<std::string> pieces = {"a", ";", "\"", "\"\"", "\n", "\r\n", "\r", "b;c", "\"x\ny\"", " ", "\n\n"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::string text = testing::random_text(rng, pieces, 10, 400);
    const split::SplitShape split_shape = *split::resolve_separator(config::SepSemicolon{}, seed % 4 != 0);
    FineRunner runner(3, 1 + rng() % 8);
    std::vector<split::SplitRecord> many;
    CutRun run(runner, text);
    ASSERT_TRUE(cut_records(text, split_shape, many, run.driver));
    EXPECT_EQ(many, split::split_records(text, split_shape));
  }
}

// The list keeps whole records only for a text whose quotes may join lines;
// otherwise it reads them again from where their block starts. Either way
// it hands out the records of one cut, in a run or one at a time.
TEST(RecordCut, AListHandsOutTheRecordsOfOneCut) {
  const std::vector<std::string> with_quotes = {"a", ";", "\"", "\n", "\r\n", "\r", "b;c", "\"x\ny\"", " ", "\n\n"};
  const std::vector<std::string> lines = {"a", ";", "\n", "\r\n", "\r", "b;c", " ", "\n\n", "xyz\n"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::string text = testing::random_text(rng, seed % 3 == 0 ? with_quotes : lines, 10, 2000);
    const split::SplitShape split_shape = *split::resolve_separator(config::SepSemicolon{}, seed % 4 != 0);
    const std::vector<split::SplitRecord> one_cut = split::split_records(text, split_shape);
    FineRunner runner(3, 1 + rng() % 64);
    CutRun run(runner, text);
    RecordList list;
    ASSERT_TRUE(cut_record_list(text, split_shape, list, run.driver));
    ASSERT_EQ(list.size(), one_cut.size());
    RecordList::Cursor cursor(list);
    for (std::size_t i = 0; i < one_cut.size(); ++i) ASSERT_EQ(cursor.at(i), one_cut[i]) << i;
    for (int k = 0; k < 20 && !one_cut.empty(); ++k) {
      const std::size_t i = rng() % one_cut.size();
      ASSERT_EQ(list.at(i), one_cut[i]) << i;
      ASSERT_EQ(cursor.at(i), one_cut[i]) << i;
    }
    for (std::size_t b = 0; b < list.blocks(); ++b) {
      const split::SplitRecord& first = one_cut[b * list.block_size()];
      ASSERT_EQ(list.block_start(b), static_cast<std::uint64_t>(first.text.data() - text.data())) << b;
    }
  }
}

TEST(RecordCut, AStopLeavesTheCutUnfinished) {
  FineRunner runner(3, 4);
  const std::string_view text = "a;b\nc;d\ne;f\n";
  CutRun run(runner, text);
  run.control.stop();
  std::vector<split::SplitRecord> out;
  EXPECT_FALSE(cut_records(text, *split::resolve_separator(config::SepSemicolon{}, true), out, run.driver));
  RecordList list;
  EXPECT_FALSE(cut_record_list(text, *split::resolve_separator(config::SepSemicolon{}, false), list, run.driver));
}

}  // namespace
}  // namespace velisk::pass
