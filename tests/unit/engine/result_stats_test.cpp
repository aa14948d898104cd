#include <gtest/gtest.h>

#include "core/engine/result_stats.h"

namespace velisk::engine {
namespace {

TEST(ResultStatsTest, IrregularLinesStopAtFifty) {
  ResultStats s;
  for (std::uint64_t line = 1; line <= 51; ++line) add_irregular_record(s, line, {line * 10, line * 10 + 5});
  EXPECT_EQ(s.irregular_count, 51u);
  ASSERT_EQ(s.irregular_lines.size(), 50u);
  EXPECT_EQ(s.irregular_lines.back(), 50u);
  // Every span is kept for the decision, not only those whose line is listed.
  EXPECT_EQ(s.irregular_spans.size(), 51u);
}

TEST(ResultStatsTest, ALineIsListedOnceForTwoValuesOnIt) {
  ResultStats s;
  add_unrecognized_cell(s, 4, {CellForm::Plain, 0, "n/a", 10, 13, true});
  add_unrecognized_cell(s, 4, {CellForm::Quoted, 0, "?", 20, 23, false});
  add_unrecognized_cell(s, 7, {CellForm::Plain, 0, "-", 40, 41, true});
  EXPECT_EQ(s.cells_unrecognized, 3u);
  EXPECT_EQ(s.unrecognized_lines, (std::vector<std::uint64_t>{4, 7}));
  EXPECT_EQ(s.unrecognized_cells.size(), 3u);

  add_overflow(s, 2);
  add_overflow(s, 2);
  EXPECT_EQ(s.overflow_count, 2u);
  EXPECT_EQ(s.overflow_lines, (std::vector<std::uint64_t>{2}));
}

}  // namespace
}  // namespace velisk::engine
