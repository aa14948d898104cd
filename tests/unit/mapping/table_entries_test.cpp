#include <gtest/gtest.h>

#include "core/mapping/mapping_table.h"

namespace velisk {
namespace {

MappingTable table_of(std::size_t n) {
  MappingTable t(Seed{});
  for (std::size_t i = 0; i < n; ++i) t.append_entry({"num:", "N" + std::to_string(i), "v" + std::to_string(i)});
  return t;
}

TEST(TableEntriesTest, PagesAreCutAtTheEndAndAtFiveThousand) {
  struct Case {
    std::size_t entries;
    std::uint64_t offset, limit;
    std::size_t expect_size;
    std::size_t expect_first;
  };
  const Case cases[] = {
      {4, 0, 0, 0, 0},        {4, 4, 10, 0, 0},      {4, 3, 2, 1, 3},
      {12000, 0, 10000, 5000, 0}, {12000, 11000, 10000, 1000, 11000},
      {4, UINT64_MAX, UINT64_MAX, 0, 0}, {4, 1, UINT64_MAX, 3, 1},
  };
  for (const auto& c : cases) {
    const auto page = table_entries_page(table_of(c.entries), c.offset, c.limit);
    ASSERT_EQ(page.size(), c.expect_size) << c.entries << " " << c.offset << " " << c.limit;
    if (!page.empty()) {
      EXPECT_EQ(page.front().replacement, "N" + std::to_string(c.expect_first));
    }
  }
}

TEST(TableInfoTest, GroupsFollowTheFirstOccurrenceOfEachKind) {
  MappingTable t(Seed{});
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
}  // namespace velisk
