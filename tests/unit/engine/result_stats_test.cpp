#include <gtest/gtest.h>

#include <string>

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

TEST(ResultStatsTest, WrittenInTheReplyOrderWithoutTheKeptLists) {
  ResultStats s;
  s.records = 1;
  s.cells_replaced = 2;
  s.cells_cleared = 4;
  s.columns_deleted = 5;
  s.words_replaced = 6;
  s.global_replaced = 7;
  s.patterns_replaced = 8;
  add_overflow(s, 9);
  s.new_entries = 10;
  add_irregular_record(s, 11, {0, 3});
  add_unrecognized_cell(s, 12, {CellForm::JsonString, 0, "x", 5, 8, false});

  std::string out;
  json::ObjectWriter reply(out);
  json::write_u64(reply.key("id"), 3);
  write_result_stats(reply, s);
  reply.end();
  EXPECT_EQ(out,
            "{\"id\":3,\"stats\":{\"records\":1,\"cellsReplaced\":2,\"cellsUnrecognized\":1,"
            "\"cellsCleared\":4,\"columnsDeleted\":5,\"wordsReplaced\":6,\"globalReplaced\":7,"
            "\"patternsReplaced\":8,\"overflowLines\":[9],\"overflowCount\":1,\"newEntries\":10,"
            "\"irregularCount\":1,\"irregularLines\":[11],\"unrecognizedLines\":[12]}}");

  std::string empty;
  write_result_stats_object(empty, ResultStats{});
  EXPECT_EQ(empty,
            "{\"records\":0,\"cellsReplaced\":0,\"cellsUnrecognized\":0,\"cellsCleared\":0,"
            "\"columnsDeleted\":0,\"wordsReplaced\":0,\"globalReplaced\":0,\"patternsReplaced\":0,"
            "\"overflowLines\":[],\"overflowCount\":0,\"newEntries\":0,\"irregularCount\":0,"
            "\"irregularLines\":[],\"unrecognizedLines\":[]}");
}

}  // namespace
}  // namespace velisk::engine
