#include "core/split/kept_splits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velisk::split {
namespace {

struct KeptCase {
  SplitShape shape;
  std::string record;
};

// Every shape's cut comes back as split_line gives it, separators included,
// in the order kept; a record whose cut was dropped or never kept is cut afresh.
TEST(KeptSplits, GiveBackEachCutInOrder) {
  const std::vector<KeptCase> cases = {
      {Delimited{";", true}, "a;\"b;c\";;d"},
      {Delimited{";", true}, "x;\"open;y"},
      {Delimited{"::", false}, "a::b::"},
      {Spaces{2}, "  a  b\t c   d "},
      {Fixed{{2, 5, 9}},
       "ab\xc3\xa9"
       "cdefghijk"},
      {Delimited{",", true}, ""},
  };
  KeptSplits kept;
  for (std::size_t i = 0; i < cases.size(); ++i)
    kept.keep(static_cast<std::uint32_t>(2 * i), cases[i].record.size(), split_line(cases[i].shape, cases[i].record));
  kept.keep(99, 3, split_line(Delimited{",", true}, "a,b"));
  kept.forget(99);
  kept.rewind();
  LineSplit got;
  EXPECT_FALSE(kept.take(1, got));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(kept.take(static_cast<std::uint32_t>(2 * i), got));
    const LineSplit want = split_line(cases[i].shape, cases[i].record);
    EXPECT_EQ(got.cells, want.cells);
    EXPECT_EQ(got.separators, want.separators);
    EXPECT_EQ(got.open_quote, want.open_quote);
  }
  EXPECT_FALSE(kept.take(99, got));
  kept.clear();
  EXPECT_FALSE(kept.take(0, got));
}

}  // namespace
}  // namespace velisk::split
