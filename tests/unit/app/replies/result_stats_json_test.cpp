/*
 * Checks the JSON that carries a run's statistics, both as a "stats" member added to an open reply
 * and as an object of its own. The counts set by hand differ from one another, so two members
 * swapped in the writer would show in the text compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/replies/result_stats_json.h"

namespace velisk::replies {
namespace {

using engine::add_irregular_record;
using engine::add_overflow;
using engine::add_unrecognized_cell;
using engine::CellForm;
using engine::ResultStats;

TEST(ResultStatsJsonTest, WrittenInTheReplyOrderWithoutTheKeptLists) {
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
}  // namespace velisk::replies
