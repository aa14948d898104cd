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

TEST(RecordCut, StretchesJoinIntoTheRecordsOfOneCut) {
  const std::vector<std::string> pieces = {"a", ";", "\"", "\"\"", "\n", "\r\n", "\r", "b;c", "\"x\ny\"", " ", "\n\n"};
  std::atomic<bool> stop{false};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::string text = testing::random_text(rng, pieces, 10, 400);
    const split::SplitSpec split_spec = *split::resolve_separator(config::SepSemicolon{}, seed % 4 != 0);
    FineRunner runner(3, 1 + rng() % 8);
    std::vector<split::SplitRecord> many;
    std::atomic<std::uint64_t> cut{0};
    ASSERT_TRUE(cut_records(text, split_spec, many, runner, stop, [] {}, cut));
    EXPECT_EQ(many, split::split_records(text, split_spec));
    EXPECT_EQ(cut.load(), text.size());
  }
}

TEST(RecordCut, AStopLeavesTheCutUnfinished) {
  std::atomic<bool> stop{true};
  FineRunner runner(3, 4);
  std::vector<split::SplitRecord> out;
  std::atomic<std::uint64_t> cut{0};
  EXPECT_FALSE(cut_records("a;b\nc;d\ne;f\n", *split::resolve_separator(config::SepSemicolon{}, true), out, runner,
                           stop, [] {}, cut));
}

}  // namespace
}  // namespace velisk::pass
