#include "core/engine/span_replacements.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velisk::engine {
namespace {

struct Insertion {
  std::size_t start;
  std::size_t end;
  std::string text;
  bool accepted;
};

struct SpanCase {
  const char* name;
  std::string source;
  std::vector<Insertion> insertions;
  std::string rebuilt;
};

class EngineSpanReplacements : public ::testing::TestWithParam<SpanCase> {};

TEST_P(EngineSpanReplacements, AcceptsFreeSpansAndRebuilds) {
  const SpanCase& c = GetParam();
  SpanReplacements spans;
  for (const Insertion& i : c.insertions) {
    EXPECT_EQ(spans.span_is_free(i.start, i.end), i.accepted) << i.start << ".." << i.end;
    EXPECT_EQ(spans.insert_span(i.start, i.end, i.text), i.accepted) << i.start << ".." << i.end;
  }
  EXPECT_EQ(apply_replacements(spans, c.source), c.rebuilt);
  std::string out = "prefix:";
  rebuild_text(spans, c.source, out);
  EXPECT_EQ(out, "prefix:" + c.rebuilt);
}

const std::string k12 = "0123456789ab";

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineSpanReplacements,
    ::testing::Values(
        SpanCase{"no_entry", "abc", {}, "abc"},
        SpanCase{"two_disjoint", "abc", {{0, 1, "A", true}, {2, 3, "C", true}}, "AbC"},
        SpanCase{"inside_refused", k12, {{5, 8, "X", true}, {6, 7, "Y", false}}, "01234X89ab"},
        SpanCase{"touching_accepted", k12, {{5, 8, "X", true}, {8, 10, "Y", true}}, "01234XYab"},
        SpanCase{"touching_before", k12, {{5, 8, "X", true}, {2, 5, "Y", true}}, "01YX89ab"},
        SpanCase{"overlap_left", k12, {{5, 8, "X", true}, {3, 6, "Y", false}}, "01234X89ab"},
        SpanCase{"overlap_right", k12, {{5, 8, "X", true}, {7, 9, "Y", false}}, "01234X89ab"},
        SpanCase{"covering_refused", k12, {{5, 8, "X", true}, {4, 9, "Y", false}}, "01234X89ab"},
        SpanCase{"empty_spans_in_order", k12, {{5, 5, "x", true}, {5, 5, "y", true}}, "01234xy56789ab"},
        SpanCase{"empty_inside_refused", k12, {{3, 7, "X", true}, {5, 5, "y", false}}, "012X789ab"},
        SpanCase{
            "empty_at_start_and_end", k12, {{3, 7, "X", true}, {3, 3, "<", true}, {7, 7, ">", true}}, "012<X>789ab"},
        // A span around an empty one holds it strictly inside.
        SpanCase{"span_around_empty_refused", k12, {{5, 5, "e", true}, {4, 6, "X", false}}, "01234e56789ab"},
        SpanCase{"same_span_twice", k12, {{2, 4, "first", true}, {2, 4, "second", false}}, "01first456789ab"},
        SpanCase{"whole_text", "abc", {{0, 3, "", true}}, ""},
        SpanCase{"insert_at_both_ends", "abc", {{3, 3, "!", true}, {0, 0, "<", true}}, "<abc!"},
        // Spans that do not fit the text never leave a broken character behind.
        SpanCase{"past_the_end", "abc", {{2, 10, "Z", true}}, "abZ"},
        SpanCase{"cuts_a_character", "a\xC3\xA9z", {{2, 3, "E", true}}, "aEz"},
        SpanCase{"reversed_refused", "abc", {{2, 1, "Z", false}}, "abc"}),
    [](const auto& p) { return std::string(p.param.name); });

// span_is_free stops early; check it against the plain definition of overlap.
TEST(EngineSpanReplacementsRandom, FreeMeansNoOverlapWithAnyEntry) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<std::size_t> offset(0, 40);
  std::uniform_int_distribution<std::size_t> width(0, 4);
  for (int round = 0; round < 200; ++round) {
    SpanReplacements spans;
    std::vector<std::pair<std::size_t, std::size_t>> accepted;
    for (int k = 0; k < 60; ++k) {
      const std::size_t a = offset(rng);
      const std::size_t b = a + width(rng);
      bool free = true;
      for (const auto& [s, e] : accepted) free = free && !(s < b && a < e);
      ASSERT_EQ(spans.span_is_free(a, b), free) << a << ".." << b;
      ASSERT_EQ(spans.insert_span(a, b, "r"), free);
      if (free) accepted.emplace_back(a, b);
    }
    EXPECT_EQ(spans.size(), accepted.size());
  }
}

// The texts live in room kept from text to text: they must survive the room
// growing, being reused after clear(), and a copy outliving its source's reuse.
TEST(EngineSpanReplacementsRoom, TextsSurviveGrowthReuseAndCopies) {
  const std::string source(10000, '.');
  SpanReplacements spans;
  for (int round = 0; round < 3; ++round) {
    spans.clear();
    std::string expected;
    // Claimed back to front in two runs, so that the runs are merged.
    for (const std::size_t half : {std::size_t{500}, std::size_t{0}}) {
      std::string run_text;
      for (std::size_t i = half; i < half + 500; ++i) {
        const std::string text(i % 7 == 0 ? 300 : i % 13, static_cast<char>('a' + (i + round) % 26));
        ASSERT_TRUE(spans.insert_span(i * 10, i * 10 + 5, text));
        run_text += text + ".....";
      }
      expected = run_text + expected;
    }
    const SpanReplacements copy = spans;
    spans.clear();
    const std::string wide(70000, static_cast<char>('z' - round));
    ASSERT_TRUE(spans.insert_span(0, source.size(), wide));
    EXPECT_EQ(apply_replacements(copy, source), expected);
    EXPECT_EQ(apply_replacements(spans, source), wide);
  }
}

}  // namespace
}  // namespace velisk::engine
