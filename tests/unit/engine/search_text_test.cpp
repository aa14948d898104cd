#include "core/engine/search_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velisk::engine {
namespace {

using Span = std::pair<std::size_t, std::size_t>;

struct SearchTextCase {
  const char* name;
  std::string source;
  bool collapse;
  std::string text;  // the search text
  bool same_offsets;
  // Spans of the search text and the source spans they come from.
  std::vector<std::pair<Span, Span>> spans;
  // Spans of the search text that start or end inside one character's folding.
  std::vector<Span> not_whole = {};
  bool spaces_changed = false;
};

class EngineSearchText : public ::testing::TestWithParam<SearchTextCase> {};

TEST_P(EngineSearchText, FoldsCollapsesAndMapsBack) {
  const SearchTextCase& c = GetParam();
  SearchText search;
  ASSERT_TRUE(search.assign_folded("AN EARLIER,  LONGER TEXT: \xc4\xb0\xc4\xb0\xc4\xb0\xc2\xa0\xc2\xa0", true));
  ASSERT_TRUE(search.assign_folded(c.source, c.collapse));
  EXPECT_EQ(search.text(), c.text);
  EXPECT_EQ(search.same_offsets(), c.same_offsets);
  EXPECT_EQ(search.spaces_changed(), c.spaces_changed);
  for (const auto& [in_search, in_source] : c.spans) {
    EXPECT_EQ(search.to_source(c.source, in_search.first, in_search.second), in_source);
    EXPECT_TRUE(search.whole_chars(in_search.first, in_search.second)) << in_search.first;
  }
  for (const auto& [start, end] : c.not_whole) EXPECT_FALSE(search.whole_chars(start, end)) << start;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineSearchText,
    ::testing::Values(
        SearchTextCase{"ascii", "Jean DUPONT, 12 rue", false, "jean dupont, 12 rue", true, {{{5, 11}, {5, 11}}}},
        SearchTextCase{"empty", "", true, "", true, {}},
        // É and é are both two bytes: offsets stay.
        SearchTextCase{"same_length_accents",
                       "\xc3\x89MILE \xc3\x89t\xc3\xa9",
                       false,
                       "\xc3\xa9mile \xc3\xa9t\xc3\xa9",
                       true,
                       {{{0, 6}, {0, 6}}, {{7, 12}, {7, 12}}}},
        // İ (two bytes) folds to i and U+0307 (three bytes).
        SearchTextCase{"longer_folding",
                       "x\xc4\xb0Y\xc4\xb0z",
                       false,
                       "xi\xcc\x87yi\xcc\x87z",
                       false,
                       {{{1, 4}, {1, 3}}, {{4, 5}, {3, 4}}, {{0, 9}, {0, 7}}},
                       {{1, 2}, {2, 4}, {5, 6}}},
        // The Kelvin sign (three bytes) folds to k.
        SearchTextCase{"shorter_folding",
                       "ab\xe2\x84\xaa"
                       "cd",
                       false,
                       "abkcd",
                       false,
                       {{{2, 3}, {2, 5}}, {{3, 5}, {5, 7}}}},
        // ß folds to ss, of its own length: a match of one s is inside it.
        SearchTextCase{"sharp_s",
                       "a\xc3\x9f"
                       "b",
                       false,
                       "assb",
                       false,
                       {{{1, 3}, {1, 3}}, {{0, 4}, {0, 4}}},
                       {{1, 2}, {2, 4}}},
        SearchTextCase{"final_sigma",
                       "\xce\x9f\xce\xb4\xce\xbf\xcf\x82",
                       false,
                       "\xce\xbf\xce\xb4\xce\xbf\xcf\x83",
                       true,
                       {{{0, 8}, {0, 8}}}},
        SearchTextCase{"damaged_bytes_kept",
                       "A\xff"
                       "B\xc3",
                       false,
                       "a\xff"
                       "b\xc3",
                       true,
                       {{{0, 3}, {0, 3}}}},
        SearchTextCase{"single_spaces_unchanged", "Jean DUPONT", true, "jean dupont", true, {{{0, 11}, {0, 11}}}},
        SearchTextCase{"tab_as_a_space", "Jean\tDUPONT", true, "jean dupont", true, {{{0, 11}, {0, 11}}}, {}, true},
        SearchTextCase{"runs_collapsed",
                       "a  \t b",
                       true,
                       "a b",
                       false,
                       {{{0, 1}, {0, 1}}, {{2, 3}, {5, 6}}, {{0, 3}, {0, 6}}, {{1, 2}, {1, 5}}},
                       {},
                       true},
        SearchTextCase{"other_white_space",
                       "a\xc2\xa0 B\xe3\x80\x80",
                       true,
                       "a b ",
                       false,
                       {{{0, 3}, {0, 5}}, {{2, 3}, {4, 5}}, {{3, 4}, {5, 8}}},
                       {},
                       true},
        // One run across an ASCII stretch and the characters around it.
        SearchTextCase{"run_across_stretches",
                       "\xc2\xa0  \xe2\x80\x83x",
                       true,
                       " x",
                       false,
                       {{{1, 2}, {7, 8}}, {{0, 1}, {0, 7}}},
                       {},
                       true},
        SearchTextCase{"folding_and_runs",
                       "Stra\xc3\x9f"
                       "e  X",
                       true,
                       "strasse x",
                       false,
                       {{{0, 7}, {0, 7}}, {{0, 9}, {0, 10}}},
                       {{5, 7}},
                       true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velisk::engine
