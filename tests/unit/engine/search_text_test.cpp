#include "core/engine/search_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/util/to_lower.h"

namespace velisk::engine {
namespace {

using Span = std::pair<std::size_t, std::size_t>;

struct SearchTextCase {
  const char* name;
  std::string source;
  bool same_offsets;
  // Spans of the search text and the source spans they come from.
  std::vector<std::pair<Span, Span>> spans;
};

class EngineSearchText : public ::testing::TestWithParam<SearchTextCase> {};

TEST_P(EngineSearchText, LowersAsToLowerAndMapsBack) {
  const SearchTextCase& c = GetParam();
  SearchText search;
  ASSERT_TRUE(search.assign_lowered("AN EARLIER, LONGER TEXT: \xc4\xb0\xc4\xb0\xc4\xb0"));
  ASSERT_TRUE(search.assign_lowered(c.source));
  EXPECT_EQ(search.text(), util::to_lower(c.source));
  EXPECT_EQ(search.same_offsets(), c.same_offsets);
  for (const auto& [in_search, in_source] : c.spans)
    EXPECT_EQ(search.to_source(c.source, in_search.first, in_search.second), in_source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineSearchText,
    ::testing::Values(
        SearchTextCase{"ascii", "Jean DUPONT, 12 rue", true, {{{5, 11}, {5, 11}}}},
        SearchTextCase{"empty", "", true, {}},
        // É and é are both two bytes: offsets stay.
        SearchTextCase{"same_length_accents", "\xc3\x89MILE \xc3\x89t\xc3\xa9", true,
                       {{{0, 6}, {0, 6}}, {{7, 12}, {7, 12}}}},
        // İ (two bytes) lowers to i and U+0307 (three bytes).
        SearchTextCase{"longer_lower_case", "x\xc4\xb0Y\xc4\xb0z", false,
                       {{{1, 2}, {1, 3}}, {{1, 4}, {1, 3}}, {{4, 5}, {3, 4}}, {{5, 8}, {4, 6}}, {{8, 9}, {6, 7}}}},
        // The Kelvin sign (three bytes) lowers to k.
        SearchTextCase{"shorter_lower_case", "ab\xe2\x84\xaa" "cd", false, {{{2, 3}, {2, 5}}, {{3, 5}, {5, 7}}}},
        SearchTextCase{"damaged_bytes_kept", "A\xff" "B\xc3", true, {{{0, 3}, {0, 3}}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velisk::engine
