/*
 * Feeds ValueEdits and engine::SpanReplacements one stream of random edits and compares them at
 * each step: whether a span is free, whether it is taken, the rebuilt text, emptiness and the
 * shifted cells. The fixed seed gives the same rounds on each run, so the round number a failure
 * prints can be replayed.
 */
#include "core/json/value_edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/engine/span_replacements.h"
#include "core/engine/span_shift.h"

namespace velisk::json {
namespace {

// The compact edits claim, rebuild and shift cells exactly as the general
// span replacements do, on random spans in phases (empty ones, touching
// ones, overlapping ones refused, out of order within a phase).
TEST(JsonValueEdits, MatchSpanReplacements) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t n = 1 + rng() % 60;
    for (std::size_t i = 0; i < n; ++i) text += (rng() % 7 == 0) ? "\xc3\xa9" : std::string(1, 'a' + rng() % 26);
    ValueEdits edits;
    engine::SpanReplacements reference;
    const int phases = 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < phases; ++p) {
      if (p > 0) edits.next_phase();
      std::size_t at = rng() % 4;
      for (int k = 0; k < 12; ++k) {
        const bool ascending = rng() % 4 != 0;
        const std::size_t start = ascending ? at : rng() % (text.size() + 1);
        // Offsets can pass the end of the text: with 10 bytes, end goes up to 12 and at up to 14,
        // so a later span can have start 14 and end 12. Both sides must judge such spans alike.
        const std::size_t end = std::min(text.size() + 2, start + rng() % 5);
        const std::string replacement(rng() % 6, static_cast<char>('A' + k));
        // Asked before the insert, which may claim the span and change the answer.
        ASSERT_EQ(edits.span_is_free(start, end), reference.span_is_free(start, end));
        ASSERT_EQ(edits.insert_span(start, end, replacement), reference.insert_span(start, end, replacement));
        if (ascending) at = end + rng() % 3;
      }
    }
    std::string rebuilt;
    edits.rebuild(text, rebuilt);
    std::string expected;
    engine::rebuild_text(reference, text, expected);
    ASSERT_EQ(rebuilt, expected) << round;
    ASSERT_EQ(edits.empty(), reference.empty());

    std::vector<engine::UnrecognizedCell> cells(4), reference_cells;
    for (auto& c : cells) {
      c.start = rng() % (text.size() + 1);
      c.end = c.start + rng() % 3;
    }
    reference_cells = cells;
    edits.shift_cells(cells);
    engine::shift_cell_spans(reference, reference_cells);
    ASSERT_EQ(cells, reference_cells) << round;
  }
}

}  // namespace
}  // namespace velisk::json
