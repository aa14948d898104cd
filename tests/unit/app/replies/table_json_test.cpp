/*
 * Checks the JSON of a mapping table, both its summary by kind and a single entry, against the
 * exact text.
 */
#include "app/replies/table_json.h"

#include <gtest/gtest.h>

#include <string>

namespace velisk::replies {
namespace {

TEST(TableInfoTest, GroupsFollowTheFirstOccurrenceOfEachKind) {
  MappingTable t(Seed{});
  // The second num:A comes after mot yet adds to the group already begun, so that group reads 2
  // and keeps first place.
  for (const char* kind : {"num:A", "mot", "num:A", "mac"}) t.append_entry({kind, "r", "o"});
  std::string out;
  write_table_info(out, table_info(t));
  EXPECT_EQ(out, R"({"count":4,"groups":[["num:A",2],["mot",1],["mac",1]],"ignored":0})");

  std::string empty;
  write_table_info(empty, table_info(MappingTable(Seed{})));
  EXPECT_EQ(empty, R"({"count":0,"groups":[],"ignored":0})");
}

TEST(TableEntriesTest, EntriesAreWrittenKindReplacementOriginal) {
  std::string out;
  write_table_entry(out, {"mot", "X\"", "é\\"});
  EXPECT_EQ(out, R"({"kind":"mot","replacement":"X\"","original":"é\\"})");
}

}  // namespace
}  // namespace velisk::replies
