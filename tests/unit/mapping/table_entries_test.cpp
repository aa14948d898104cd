/*
 * Checks how a page is cut from a table whose replacements are numbered by position, so that the
 * first replacement on a page shows where it began.
 */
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
  // With 12000 entries a limit of 10000 still gives 5000, and offset 11000 gives the last 1000.
  // The UINT64_MAX rows catch a plain sum of offset and limit, as 1 + UINT64_MAX wraps to 0.
  const Case cases[] = {
      {4, 0, 0, 0, 0},
      {4, 4, 10, 0, 0},
      {4, 3, 2, 1, 3},
      {12000, 0, 10000, 5000, 0},
      {12000, 11000, 10000, 1000, 11000},
      {4, UINT64_MAX, UINT64_MAX, 0, 0},
      {4, 1, UINT64_MAX, 3, 1},
  };
  for (const auto& c : cases) {
    const auto page = table_entries_page(table_of(c.entries), c.offset, c.limit);
    ASSERT_EQ(page.size(), c.expect_size) << c.entries << " " << c.offset << " " << c.limit;
    if (!page.empty()) {
      EXPECT_EQ(page.front().replacement, "N" + std::to_string(c.expect_first));
    }
  }
}

}  // namespace
}  // namespace velisk
