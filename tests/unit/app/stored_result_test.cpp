/*
 * Checks how a finished conversion is packed into a StoredResult and what that record answers
 * afterwards. The statistics gather irregular records and unrecognised cells, make_stored_result
 * moves both lists into the record and derives a state for each, and pending() and text() then
 * read only the record. The tests build their statistics through the same add functions, so counts
 * and lists start out in step.
 */
#include "app/stored_result.h"

#include <gtest/gtest.h>

namespace velisk {
namespace {

using engine::CellForm;
using engine::ResolutionState;

// Returns a fresh value on each call, so a test can compare a record against a split that no
// earlier change has touched.
OutputSplit semicolon_split() {
  return {config::SepSemicolon{}, config::SplitConfig{config::SepAuto{}, true, 0, true}};
}

TEST(StoredResultTest, AStateIsPendingExactlyWhenItsListHoldsSomething) {
  struct Case {
    std::size_t irregular, unrecognized;
    ResolutionState irregular_state, unrecognized_state;
  };
  // The two lists are independent, so the rows cover neither, each one alone, and both together.
  const Case cases[] = {
      {0, 0, ResolutionState::None, ResolutionState::None},
      {2, 0, ResolutionState::Pending, ResolutionState::None},
      {0, 1, ResolutionState::None, ResolutionState::Pending},
      {1, 3, ResolutionState::Pending, ResolutionState::Pending},
  };
  for (const auto& c : cases) {
    engine::ResultStats stats;
    // Spans follow one another without a gap: i = 0 gives 0 to 4 and i = 1 gives 4 to 8, on
    // records 1 and 2.
    for (std::size_t i = 0; i < c.irregular; ++i) add_irregular_record(stats, i + 1, {i * 4, i * 4 + 4});
    for (std::size_t i = 0; i < c.unrecognized; ++i)
      add_unrecognized_cell(stats, 7, {CellForm::Plain, 0, "n/a", 20 + i * 4, 23 + i * 4, true});

    // The statistics are handed over to be changed: the call takes their lists away, which is why
    // they are a non-const local rebuilt for each case.
    const StoredResult r = make_stored_result(4, "clients.csv", text::TextEncoding::windows1252, semicolon_split(),
                                              std::string(40, 'x'), {}, stats);
    EXPECT_EQ(r.irregular_state, c.irregular_state) << c.irregular << " " << c.unrecognized;
    EXPECT_EQ(r.unrecognized_state, c.unrecognized_state) << c.irregular << " " << c.unrecognized;
    EXPECT_EQ(r.irregular_spans.size(), c.irregular);
    EXPECT_EQ(r.unrecognized_cells.size(), c.unrecognized);
    // The statistics keep their counts and lines for the page, not the lists.
    EXPECT_TRUE(stats.irregular_spans.empty());
    // Emptied by the call above, so the details have a single owner, the stored record.
    EXPECT_TRUE(stats.unrecognized_cells.empty());
    // The counts must survive the loss of the lists, so they can't be computed from the list sizes
    // afterwards.
    EXPECT_EQ(stats.irregular_count, c.irregular);
    EXPECT_EQ(stats.cells_unrecognized, c.unrecognized);

    EXPECT_EQ(r.doc_id, 4u);
    EXPECT_EQ(r.doc_name, "clients.csv");
    EXPECT_EQ(r.encoding, text::TextEncoding::windows1252);
    EXPECT_EQ(r.output_split, semicolon_split());
    // A new record has no resolved text, even when nothing is pending.
    EXPECT_FALSE(r.resolved);
    EXPECT_EQ(r.short_count, 0u);
    EXPECT_EQ(r.masked, 0u);
  }
}

TEST(StoredResultTest, AJsonResultHasNoSplit) {
  engine::ResultStats stats;
  add_unrecognized_cell(stats, 2, {CellForm::JsonString, 0, "12", 9, 11, false});
  const StoredResult r =
      make_stored_result(1, "data.json", text::TextEncoding::utf8, std::nullopt, R"({"ip": 12})", {}, stats);
  // Without a separator there is nothing to split again, so the split is absent rather than a
  // default one. Unrecognised cells still raise their question, as the last check shows.
  EXPECT_FALSE(r.output_split);
  EXPECT_TRUE(r.irregular_spans.empty());
  EXPECT_EQ(r.irregular_state, ResolutionState::None);
  EXPECT_EQ(r.unrecognized_state, ResolutionState::Pending);
}

TEST(StoredResultTest, TheTextIsTheResolvedOneOnceThereIsOne) {
  StoredResult r;
  r.output = "a;b\n";
  EXPECT_EQ(r.text(), "a;b\n");
  // An empty resolved text still counts as one. Testing for emptiness instead of presence would
  // bring back the unresolved output here.
  r.resolved = "";
  EXPECT_EQ(r.text(), "");
}

// The irregular lines are asked about before the unrecognised cells; a kept
// or applied answer no longer holds the text back.
TEST(StoredResultTest, ThePendingQuestionIsTheFirstStillOpen) {
  using Q = engine::PendingQuestion;
  using S = ResolutionState;
  struct Case {
    S irregular, unrecognized;
    Q pending;
  };
  // Only Pending holds a question open. In the last row the irregular lines are Applied, so the
  // question moves on to the cells, while with both pending the irregular lines win.
  const Case cases[] = {
      {S::None, S::None, Q::None},
      {S::Kept, S::Applied, Q::None},
      {S::Pending, S::None, Q::Irregular},
      {S::Pending, S::Pending, Q::Irregular},
      {S::Applied, S::Pending, Q::Unrecognized},
  };
  for (const auto& c : cases) {
    StoredResult r;
    r.irregular_state = c.irregular;
    r.unrecognized_state = c.unrecognized;
    EXPECT_EQ(r.pending(), c.pending) << int(c.irregular) << " " << int(c.unrecognized);
  }
}

// A decision is made on a plain copy of the record: the copy shares nothing with it.
TEST(StoredResultTest, ChangingACopyLeavesTheOriginalIntact) {
  engine::ResultStats stats;
  add_irregular_record(stats, 3, {4, 8});
  // The value is the bare "?", while the range 0 to 3 is as long as the cell with its two quotes.
  add_unrecognized_cell(stats, 1, {CellForm::Quoted, 0, "?", 0, 3, true});
  const StoredResult original =
      make_stored_result(9, "a.csv", text::TextEncoding::utf8, semicolon_split(), "\"?\";x\nirregular\n", {}, stats);

  StoredResult copy = original;
  // Equality first: otherwise the differences checked below could come from the copying rather
  // than from the edits.
  EXPECT_EQ(copy, original);
  copy.output += "more";
  copy.doc_name = "b.csv";
  copy.resolved = "decided";
  // Edits an element already in the list, and the push_back below grows the other one. A list
  // shared between the two records would show either change in the original.
  copy.irregular_spans.front().end = 16;
  copy.unrecognized_cells.front().value = "changed";
  copy.unrecognized_cells.push_back({});
  copy.irregular_state = ResolutionState::Applied;
  // Reaches through the optional into the nested split, the deepest part of the record.
  copy.output_split->separator = config::SepFixed{{3, 5}};
  copy.output_split->split.skip_lines = 2;
  copy.short_count = 1;

  EXPECT_EQ(original.output, "\"?\";x\nirregular\n");
  EXPECT_EQ(original.doc_name, "a.csv");
  EXPECT_FALSE(original.resolved);
  EXPECT_EQ(original.irregular_spans, (std::vector<engine::IrregularSpan>{{4, 8}}));
  ASSERT_EQ(original.unrecognized_cells.size(), 1u);
  EXPECT_EQ(original.unrecognized_cells.front().value, "?");
  EXPECT_EQ(original.irregular_state, ResolutionState::Pending);
  EXPECT_EQ(original.output_split, semicolon_split());
  EXPECT_EQ(original.short_count, 0u);
}

}  // namespace
}  // namespace velisk
