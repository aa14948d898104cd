/*
 * Compares two ways of filling in a result: straight from a MappingTable, and from an
 * IssuedFallbacks that took its identifiers from a table beforehand. Resolved text, preview,
 * counts and number of table entries must all agree.
 */
#include "app/issued_fallbacks.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

using engine::CellForm;
using engine::UnrecognizedCell;
using S = engine::ResolutionState;

// Identifiers issued once, then written into the resolved text and the
// preview, give what rendering from the table gives.
TEST(IssuedFallbacksTest, ReplayMatchesTheTable) {
  // "?" in columns 8, 3 and 1 wide, a quoted cell, then an irregular line holding a cell.
  const std::string out = "|????????|???|?|\"q\"\nbad;?\n";
  StoredResult r;
  r.output = out;
  // The two numbers near the end of each entry are half-open byte offsets into the output: the
  // three "?" at 10 to 13 lie between the bars at 9 and 13. Value "a" occurs twice, in different
  // forms.
  r.unrecognized_cells = {{CellForm::FixedWidth, 8, "a", 1, 9, true},
                          {CellForm::FixedWidth, 3, "b", 10, 13, true},
                          {CellForm::FixedWidth, 1, "c", 14, 15, true},
                          {CellForm::Quoted, 0, "a", 16, 19, true},
                          {CellForm::Plain, 0, "d", 24, 25, false}};
  r.irregular_spans = {{20, 26}};
  for (const S lines : {S::Applied, S::Pending, S::Kept}) {
    r.irregular_state = lines;
    r.unrecognized_state = S::Applied;
    // Each path gets its own table from the same seed, so neither sees entries made by the other.
    MappingTable expected_table(Seed{});
    const StoredResult expected = apply_resolutions(r, expected_table);
    const RenderedText expected_preview = render_resolved_output(expected, true, expected_table);

    MappingTable table(Seed{});
    IssuedFallbacks issued;
    // Issuing comes first, because the calls below receive the issued identifiers and no table.
    issued.issue(r, table);
    const StoredResult replayed = apply_resolutions(r, issued);
    PreviewSink sink;
    const RenderCounts preview_counts = render_resolved_output(replayed, true, issued, sink);
    EXPECT_EQ(replayed.resolved, expected.resolved) << static_cast<int>(lines);
    // Finishing consumes the sink, so it comes after the rendering that fills it.
    EXPECT_EQ(std::move(sink).finish().preview, expected_preview.text) << static_cast<int>(lines);
    EXPECT_EQ(std::pair(replayed.short_count, replayed.masked), std::pair(expected.short_count, expected.masked));
    EXPECT_EQ(std::pair(preview_counts.short_count, preview_counts.masked),
              std::pair(expected_preview.short_count, expected_preview.masked));
    EXPECT_EQ(table.entries().size(), expected_table.entries().size());
  }
}

}  // namespace
}  // namespace velisk
