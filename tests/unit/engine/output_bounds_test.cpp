#include "core/engine/output_bounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace velisk::engine {
namespace {

using split::Span;

// "ab;cd\n" at 0 and "ef;gh\n" at 6, both kept.
OutputBounds two_records() {
  OutputBounds b;
  const std::vector<Span> cells = {{0, 2}, {3, 5}};
  keep_record_bounds(b, 0, 5, 6, cells);
  keep_record_bounds(b, 6, 11, 12, cells);
  return b;
}

TEST(OutputBoundsTest, KeptCellsFollowTheEditsOfTheText) {
  struct Case {
    const char* name;
    std::vector<TextEdit> edits;
    std::vector<RecordBounds> records;
    std::vector<Span> cells;
  };
  const std::vector<Case> cases = {
      {"no edit", {}, {{0, 5, 6, 0, 2}, {6, 11, 12, 2, 2}}, {{0, 2}, {3, 5}, {6, 8}, {9, 11}}},
      {"the first record removed", {{0, 6, 0}}, {{0, 5, 6, 0, 2}}, {{0, 2}, {3, 5}}},
      {"the second record removed", {{6, 12, 0}}, {{0, 5, 6, 0, 2}}, {{0, 2}, {3, 5}}},
      {"a longer value in a cell",
       {{3, 5, 4}},
       {{0, 7, 8, 0, 2}, {8, 13, 14, 2, 2}},
       {{0, 2}, {3, 7}, {8, 10}, {11, 13}}},
      {"a shorter one, then a line removed", {{0, 2, 1}, {6, 12, 0}}, {{0, 4, 5, 0, 2}}, {{0, 1}, {2, 4}}},
      {"a line removed before a value", {{0, 6, 0}, {9, 11, 3}}, {{0, 6, 7, 0, 2}}, {{0, 2}, {3, 6}}},
  };
  for (const Case& c : cases) {
    const OutputBounds moved = follow_edits(two_records(), c.edits);
    EXPECT_EQ(moved.records, c.records) << c.name;
    EXPECT_EQ(moved.cells, c.cells) << c.name;
  }
}

}  // namespace
}  // namespace velisk::engine
