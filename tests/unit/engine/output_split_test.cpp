#include "core/engine/output_split.h"

#include <gtest/gtest.h>

#include <vector>

namespace velisk::engine {
namespace {

TEST(OutputSplitTest, FixedPositionsLoseTheDeletedWidths) {
  struct Case {
    const char* name;
    config::Separator separator;
    std::vector<std::uint64_t> deleted;
    config::Separator expected;
  };
  const std::vector<Case> cases = {
      {"middle column", config::SepFixed{{5, 10, 20}}, {1}, config::SepFixed{{5, 15}}},
      {"first column", config::SepFixed{{5, 10, 20}}, {0}, config::SepFixed{{5, 15}}},
      {"after the last position", config::SepFixed{{5, 10, 20}}, {3}, config::SepFixed{{5, 10, 20}}},
      {"as given: zeros, repeats, disorder", config::SepFixed{{10, 0, 5, 10, 20}}, {0, 2}, config::SepFixed{{5}}},
      {"nothing deleted keeps the positions as given", config::SepFixed{{10, 5}}, {}, config::SepFixed{{10, 5}}},
      {"another separator", config::SepSemicolon{}, {0, 1}, config::SepSemicolon{}},
  };
  const config::SplitConfig split{config::SepAuto{}, true, 2, true};
  for (const Case& c : cases) {
    const OutputSplit out = adapt_split_to_output(c.separator, split, c.deleted);
    EXPECT_EQ(out.separator, c.expected) << c.name;
    EXPECT_EQ(out.split, split) << c.name;
  }
}

TEST(OutputSplitTest, DeletedColumnsAreTheDeleteRulesInOrder) {
  const std::vector<config::ColumnRule> rules = {
      {4, std::nullopt, config::ModeDelete{}},
      {1, std::nullopt, config::ModeClear{}},
      {0, std::nullopt, config::ModeDelete{}},
      {4, std::nullopt, config::ModeDelete{}},
  };
  EXPECT_EQ(deleted_columns(rules), (std::vector<std::uint64_t>{0, 4}));
}

}  // namespace
}  // namespace velisk::engine
