/*
 * Checks when a choice of columns leaves a result's text unchanged, and which column names a
 * result reports. The first test compares the verdict with a real CSV export of the same text, so
 * the shortcut and the export cannot drift apart. The others change a result after its names were
 * read, or give it a resolved text, to show which of its texts is measured.
 */
#include "app/result_columns.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/export/export_result.h"

namespace velisk {
namespace {

using config::Separator;
using exports::ExportChoice;

// Builds a result whose output is cut by the same separator it is read with; skip is the number of
// title lines before the header.
StoredResult text_result(std::string output, Separator separator, bool has_header, std::uint64_t skip = 0) {
  StoredResult r;
  r.output = std::move(output);
  r.output_split = engine::OutputSplit{separator, config::SplitConfig{separator, has_header, skip, true}};
  return r;
}

// Whether the choice keeps the text whole, and, when it does, that cutting the
// text with it would indeed have given the text back byte for byte.
TEST(ResultColumnsTest, AChoiceKeepsTheTextWholeExactlyWhenCuttingGivesItBack) {
  struct Case {
    const char* name;
    StoredResult result;
    ExportChoice choice;
    bool whole;
  };
  // The widest record decides which columns are needed. In "a;b\n1;2;3\n4;5\n" the choice {0, 1}
  // loses the 3, though the header names two columns. Order and repeats change nothing: {2, 1, 2,
  // 0} still gives the columns back in the order of the text.
  const Separator semi = config::SepSemicolon{};
  std::vector<Case> cases;
  cases.push_back({"every column and the header",
                   text_result("a;b;c\r\n1; 2 ;\"3\"\r\n\r\nx;y\n", semi, true),
                   {{0, 1, 2}, true},
                   true});
  cases.push_back({"any order, repeats", text_result("a;b;c\n1;2;3\n", semi, true), {{2, 1, 2, 0}, true}, true});
  cases.push_back({"columns past the widest", text_result("a;b\n1;2\n", semi, true), {{0, 1, 7}, true}, true});
  cases.push_back({"header left out", text_result("a;b\n1;2\n", semi, true), {{0, 1}, false}, false});
  cases.push_back(
      {"no header line: its box counts for nothing", text_result("a;b\n1;2\n", semi, false), {{0, 1}, false}, true});
  cases.push_back({"one column missing", text_result("a;b;c\n1;2;3\n", semi, true), {{0, 2}, true}, false});
  cases.push_back(
      {"a wider data record than the header", text_result("a;b\n1;2;3\n4;5\n", semi, true), {{0, 1}, true}, false});
  cases.push_back(
      {"the wider record's column chosen", text_result("a;b\n1;2;3\n4;5\n", semi, true), {{0, 1, 2}, true}, true});
  cases.push_back({"a quoted line break, skipped title lines",
                   text_result("Titre\n\nid;note\n1;\"a\nb\"\n2;c", semi, true, 1),
                   {{0, 1}, true},
                   true});
  // The positions 4 and 8 cut "abcdefghij" into abcd, efgh and ij, so column 2 is needed to keep
  // the line whole.
  cases.push_back(
      {"fixed widths", text_result("abcdefghij\nkl\n", config::SepFixed{{4, 8}}, false), {{0, 1, 2}, false}, true});
  cases.push_back({"fixed widths, the last one missing",
                   text_result("abcdefghij\nkl\n", config::SepFixed{{4, 8}}, false),
                   {{0, 1}, false},
                   false});
  cases.push_back({"nothing at all", text_result("", semi, true), {{}, false}, true});
  StoredResult json = text_result("{}", semi, false);
  json.output_split.reset();
  cases.push_back({"no columns", std::move(json), {{0}, true}, false});

  for (const Case& c : cases) {
    EXPECT_EQ(keeps_whole_text(c.result, c.choice), c.whole) << c.name;
    // A choice that keeps everything counts as no choice, so the value is empty exactly when the
    // text stays whole.
    EXPECT_EQ(effective_choice(c.result, c.choice).has_value(), !c.whole) << c.name;
    // The export below dereferences the split, which the JSON case does not have.
    if (!c.result.output_split) continue;
    const std::string cut = exports::export_result(c.result.text(), *c.result.output_split, c.result.text_bounds(),
                                                   c.choice.columns, c.choice.header, exports::ExportFormat::csv);
    EXPECT_EQ(cut == c.result.text(), c.whole) << c.name;
  }
  EXPECT_EQ(effective_choice(cases[0].result, std::nullopt), std::nullopt);
}

TEST(ResultColumnsTest, NamesAreFoundOnceAndACopyFindsItsOwn) {
  // The data record is wider than the header, so a third column is reported with an empty name.
  StoredResult r = text_result("nom;ville\nAnne;Lyon;x\n", config::SepSemicolon{}, true);
  const exports::ColumnNames expected{{"nom", "ville", ""}, true};
  EXPECT_EQ(output_column_names(r), expected);
  // The names of r have been read by now, so anything it remembers could travel with the copy.
  // Changing the copy's text and header must still give the copy its own names and leave those of
  // r alone.
  StoredResult copy = r;
  copy.output = "a\n";
  copy.output_split->split.has_header = false;
  EXPECT_EQ(output_column_names(copy), (exports::ColumnNames{{""}, false}));
  EXPECT_EQ(output_column_names(r), expected);
  EXPECT_EQ(copy == r, false);
}

// After a decision the text that is written is the resolved one.
TEST(ResultColumnsTest, AResolvedTextIsMeasuredItself) {
  // The decision removed the only record with three columns, so {0, 1} now covers the whole text.
  // The output itself is unchanged, and output_column_names still counts three.
  StoredResult r = text_result("a;b\n1;2;3\n4;5\n", config::SepSemicolon{}, true);
  r.resolved = "a;b\n4;5\n";
  EXPECT_TRUE(keeps_whole_text(r, {{0, 1}, true}));
  EXPECT_EQ(output_column_names(r).names.size(), 3u);
}

// A JSON document has no columns, before a decision or after it.
TEST(ResultColumnsTest, AResultWithoutColumnsHasNoNames) {
  StoredResult r;
  r.output = "{\"a\": 1}";
  EXPECT_EQ(output_column_names(r), exports::ColumnNames{});
  EXPECT_EQ(text_column_names(r), exports::ColumnNames{});
  r.resolved = "{\"a\": 2}";
  EXPECT_EQ(text_column_names(r), exports::ColumnNames{});
}

}  // namespace
}  // namespace velisk
