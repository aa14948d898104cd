/*
 * Checks how byte offsets into a source text are carried over to the text rebuilt from it after
 * replacements. The tests build a SpanReplacements map from plain literals through map_of, then
 * pass it to shift_spans, shift_cell_spans or cells_in_rebuilt_text and compare offsets worked out
 * by hand. One test instead follows unrecognized cells into ResultStats across several calls that
 * share the same stats object.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/engine/span_shift.h"
#include "core/engine/unrecognized_cells.h"

namespace velisk::engine {
namespace {}  // namespace

// Stands outside the unnamed namespace because gtest finds PrintTo by argument-dependent lookup,
// which does not follow the implicit using-directive of an unnamed namespace.
void PrintTo(const TextSpan& s, std::ostream* os) { *os << '[' << s.start << ", " << s.end << ')'; }

namespace {

// Source bytes [start, end) give way to text. Equal offsets make an insertion, and an empty text
// makes a removal.
struct Replacement {
  std::size_t start;
  std::size_t end;
  std::string text;
};

SpanReplacements map_of(const std::vector<Replacement>& replacements) {
  SpanReplacements map;
  for (const Replacement& r : replacements) map.insert_span(r.start, r.end, r.text);
  return map;
}

// An offset moves by the length change of each replacement that ends at or before it. Replacing
// 6-8 with five bytes thus leaves start 5 alone and moves end 9 to 12. In the last case 10-14
// moves by -3 and +2, giving 9-13, and the results keep the order in which the spans were passed.
TEST(SpanShiftTest, SpansFollowTheirTextIntoTheRebuiltText) {
  struct Case {
    const char* name;
    std::vector<Replacement> replacements;
    std::vector<TextSpan> spans;
    std::vector<TextSpan> expected;
  };
  // Source "aaaa;bbbb;cccc": cells at 0-4, 5-9, 10-14.
  const std::vector<Case> cases = {
      {"nothing replaced", {}, {{5, 9}}, {{5, 9}}},
      {"longer before", {{0, 4, "AAAAAAA"}}, {{5, 9}, {10, 14}}, {{8, 12}, {13, 17}}},
      {"shorter before", {{0, 4, "A"}}, {{5, 9}}, {{2, 6}}},
      {"removed before with its separator", {{0, 5, ""}}, {{5, 9}}, {{0, 4}}},
      {"after the span", {{10, 14, "C"}}, {{5, 9}}, {{5, 9}}},
      {"inside the span moves only its end", {{6, 8, "XXXXX"}}, {{5, 9}}, {{5, 12}}},
      {"ending at the start moves both", {{4, 5, "--"}}, {{5, 9}}, {{6, 10}}},
      {"insertion at the start moves both", {{5, 5, "<"}}, {{5, 9}}, {{6, 10}}},
      {"several, spans in any order",
       {{0, 4, "A"}, {5, 9, "BBBBBB"}},
       {{10, 14}, {5, 9}, {0, 4}},
       {{9, 13}, {2, 8}, {0, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_spans(map_of(c.replacements), c.spans), c.expected) << c.name;
  }
}

// The third argument is added on top of the shift: 5-9 loses 3 and gains 100, giving 102-106,
// while 15-19 moves by -3 + 2 + 100 to 114-118.
TEST(SpanShiftTest, CellsMoveToTheirOutputOffsets) {
  const SpanReplacements map = map_of({{0, 4, "A"}, {10, 14, "CCCCCC"}});
  std::vector<UnrecognizedCell> cells = {
      {CellForm::Plain, 0, "bbbb", 5, 9, true},
      {CellForm::Quoted, 0, "dd", 15, 19, false},
  };
  shift_cell_spans(map, cells, 100);
  EXPECT_EQ(cells[0].start, 102u);
  EXPECT_EQ(cells[0].end, 106u);
  EXPECT_EQ(cells[1].start, 114u);
  EXPECT_EQ(cells[1].end, 118u);
}

TEST(UnrecognizedCellsTest, CellsAreCountedListedAndTakenOver) {
  ResultStats stats;
  std::vector<UnrecognizedCell> cells = {
      {CellForm::Plain, 0, "n/a", 0, 3, true},
      {CellForm::FixedWidth, 8, "none", 10, 14, false},
  };
  note_unrecognized_cells(stats, 4, cells);
  // The call takes the cells over and leaves the vector empty, so the test fills it again before
  // each further call.
  EXPECT_TRUE(cells.empty());
  cells = {{CellForm::Quoted, 0, "?", 20, 23, true}};
  note_unrecognized_cells(stats, 4, cells);
  cells = {{CellForm::Plain, 0, "-", 30, 31, false}};
  note_unrecognized_cells(stats, 9, cells);

  EXPECT_EQ(stats.cells_unrecognized, 4u);
  EXPECT_EQ(stats.unrecognized_lines, (std::vector<std::uint64_t>{4, 9}));
  ASSERT_EQ(stats.unrecognized_cells.size(), 4u);
  EXPECT_EQ(stats.unrecognized_cells[0].value, "n/a");
  EXPECT_EQ(stats.unrecognized_cells[1].width, 8u);
  EXPECT_EQ(stats.unrecognized_cells[3].value, "-");

  for (std::uint64_t line = 10; line < 70; ++line) {
    cells = {{CellForm::Plain, 0, "x", 0, 1, true}};
    note_unrecognized_cells(stats, line, cells);
  }
  // Sixty more lines would make 62, but the list stops at 50. The cell count goes on past that
  // limit: 4 + 60 = 64.
  EXPECT_EQ(stats.unrecognized_lines.size(), 50u);
  EXPECT_EQ(stats.cells_unrecognized, 64u);
}

}  // namespace
}  // namespace velisk::engine

namespace velisk::engine {
namespace {

TEST(SpanShiftTest, CellsOfARecordInTheRebuiltText) {
  struct Case {
    const char* name;
    std::vector<Replacement> replacements;
    // Indexes into cells of those that get no span in the output.
    std::vector<std::uint64_t> left_out;
    std::vector<split::Span> expected;
  };
  // Source "aaaa;bbbb;cccc": cells at 0-4, 5-9, 10-14.
  const std::vector<split::Span> cells = {{0, 4}, {5, 9}, {10, 14}};
  // In the last case 2-7 shrinks from five bytes to one, making "aaZbb;cccc". The Z falls to the
  // first cell, 0-3, the second keeps its remaining "bb" at 3-5, and the third moves back by 4 to
  // 6-10.
  const std::vector<Case> cases = {
      {"nothing replaced", {}, {}, {{0, 4}, {5, 9}, {10, 14}}},
      {"a cell's value replaced", {{5, 9, "B"}}, {}, {{0, 4}, {5, 6}, {7, 11}}},
      {"a value inside its cell", {{6, 8, "XXXX"}}, {}, {{0, 4}, {5, 11}, {12, 16}}},
      {"a deleted cell left out", {{5, 10, ""}}, {1}, {{0, 4}, {5, 9}}},
      {"the last cell deleted", {{9, 14, ""}}, {2}, {{0, 4}, {5, 9}}},
      {"a stretch over two cells goes to the first", {{2, 7, "Z"}}, {}, {{0, 3}, {3, 5}, {6, 10}}},
  };
  for (const Case& c : cases) {
    std::vector<split::Span> out;
    cells_in_rebuilt_text(map_of(c.replacements), cells, c.left_out, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velisk::engine
