/*
 * Checks how a result text is cut into records and cells and written out again as csv, excel or
 * markdown. Most tests call export_result with a text, its split, the bounds of kept records, the
 * chosen columns and a header flag, and compare the exact bytes. The csv cases show source bytes
 * carried over raw, while excel and markdown write their cells anew with their own quoting and
 * line ends. Others check the cell and row helpers, the column names and the size cap, beyond
 * which no text is returned.
 */
#include "core/export/export_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/export/table_cells.h"

namespace velisk::exports {
namespace {

using config::Separator;
using engine::OutputSplit;

// The separator goes in twice, once in OutputSplit itself and once in its SplitConfig, so that
// both agree.
OutputSplit split_of(Separator separator, bool has_header, std::uint64_t skip = 0, bool quotes = true) {
  return OutputSplit{separator, config::SplitConfig{separator, has_header, skip, quotes}};
}

// Rows are grouped by behaviour rather than by format, and several run the same text through all
// three formats to show where they part.
TEST(ExportResultTest, WritesTheBytesOfEachFormat) {
  struct Case {
    const char* name;
    // Some texts hold a non-ASCII letter as bytes in a literal of its own, because a hex escape
    // would otherwise swallow the following "bcdef" as more hex digits.
    std::string text;
    OutputSplit split;
    // Zero-based, and treated as a set: 2, 0, 2 writes columns 0 and 2 once each, in source order.
    // Markdown names them from one, so they become Colonne 1 and Colonne 3.
    std::vector<std::uint64_t> columns;
    // Asks for the header in the output. In csv, false drops just the header record, so a skipped
    // title line and blank lines stay. When the split has no header, excel writes no heading row,
    // whereas markdown makes one up from column numbers.
    bool header;
    ExportFormat format;
    // A record shorter than the choice shows the formats apart: for columns 0 and 2 of "1;2",
    // excel writes "1", a tab and an empty cell, whereas csv leaves the absent cell out together
    // with its separator.
    std::string expected;
  };
  const Separator semi = config::SepSemicolon{};
  // With space separators, csv keeps the leading blanks with the first cell and the trailing ones
  // with the last: choosing cells 0 and 1 of "  ab   cd  ef  " gives "  ab   cd", choosing 1 and 2
  // gives "cd  ef  ". Fixed widths 4 and 8 count characters, not bytes, so the two-byte letter at
  // the start does not move the cuts.
  const std::vector<Case> cases = {
      {"every column with the header is the text itself",
       "a;b;c\r\n1; 2 ;\"3\"\r\n\r\nx;y\n",
       split_of(semi, true),
       {0, 1, 2},
       true,
       ExportFormat::csv,
       "a;b;c\r\n1; 2 ;\"3\"\r\n\r\nx;y\n"},
      {"csv: repeats and order do not matter",
       "a;b;c\n",
       split_of(semi, false),
       {2, 0, 2},
       true,
       ExportFormat::csv,
       "a;c\n"},
      {"excel: repeats and order do not matter",
       "a;b;c\n",
       split_of(semi, false),
       {2, 0, 2},
       true,
       ExportFormat::excel,
       "a\tc\r\n"},
      {"markdown: repeats and order do not matter",
       "a;b;c\n",
       split_of(semi, false),
       {2, 0, 2},
       true,
       ExportFormat::markdown,
       "| Colonne 1 | Colonne 3 |\n| --- | --- |\n| a | c |\n"},
      {"csv without header drops only the header record",
       "Titre\n\nnom;age\n1;2\n\n3;4",
       split_of(semi, true, 1),
       {0, 1},
       false,
       ExportFormat::csv,
       "Titre\n\n1;2\n\n3;4"},
      {"csv narrows each record to the cells it has",
       "a;b;c\nx;y\nz\n",
       split_of(semi, false),
       {0, 2},
       true,
       ExportFormat::csv,
       "a;c\nx\nz\n"},
      {"csv of columns beyond every record leaves empty lines",
       "h1;h2;h3\r\na;b;c\r\n",
       split_of(semi, true),
       {5},
       true,
       ExportFormat::csv,
       "\r\n\r\n"},
      {"csv keeps the leading blanks and the run after a space-split cell",
       "  ab   cd  ef  \n",
       split_of(config::SepSpaces{2}, false),
       {0, 1},
       true,
       ExportFormat::csv,
       "  ab   cd\n"},
      {"csv keeps the trailing blanks after a space-split last cell",
       "  ab   cd  ef  \n",
       split_of(config::SepSpaces{2}, false),
       {1, 2},
       true,
       ExportFormat::csv,
       "cd  ef  \n"},
      {"csv of fixed widths puts the cells side by side",
       "\xC3\xA0"
       "bcdefghijkl\n",
       split_of(config::SepFixed{{4, 8}}, false),
       {0, 2},
       true,
       ExportFormat::csv,
       "\xC3\xA0"
       "bcdijkl\n"},
      {"csv: a quoted cell with a line break travels raw",
       "id,note\n1,\"a\nb\"\n",
       split_of(config::SepComma{}, true),
       {1},
       true,
       ExportFormat::csv,
       "note\n\"a\nb\"\n"},
      {"excel: a quoted cell with a line break is quoted again",
       "id,note\n1,\"a\nb\"\n",
       split_of(config::SepComma{}, true),
       {1},
       true,
       ExportFormat::excel,
       "note\r\n\"a\nb\"\r\n"},
      {"markdown: a quoted cell with a line break gets <br>",
       "id,note\n1,\"a\nb\"\n",
       split_of(config::SepComma{}, true),
       {1},
       true,
       ExportFormat::markdown,
       "| note |\n| --- |\n| a<br>b |\n"},
      {"excel guards formulas and quotes",
       "a\"b;=SUM(A1:A3);-42\n",
       split_of(semi, false),
       {0, 1, 2},
       true,
       ExportFormat::excel,
       "\"a\"\"b\"\t'=SUM(A1:A3)\t-42\r\n"},
      {"excel with a header and no data record",
       "h1;h2\n",
       split_of(semi, true),
       {0, 1},
       true,
       ExportFormat::excel,
       "h1\th2\r\n"},
      {"excel with nothing to write", "", split_of(semi, true), {0, 1}, true, ExportFormat::excel, "\r\n"},
      {"excel: header cells only when asked",
       "h1;h2\n1;2\n",
       split_of(semi, true),
       {0, 1},
       false,
       ExportFormat::excel,
       "1\t2\r\n"},
      {"markdown: a blank header cell gets its own name",
       "h1; ;h3\n1;2;3\n",
       split_of(semi, true),
       {0, 1, 2},
       true,
       ExportFormat::markdown,
       "| h1 | Colonne 2 | h3 |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n"},
      {"markdown escapes pipes and backslashes",
       " a|b\\c \n",
       split_of(config::SepTab{}, false),
       {0},
       true,
       ExportFormat::markdown,
       "| Colonne 1 |\n| --- |\n| a\\|b\\\\c |\n"},
      {"markdown of nothing", "", split_of(semi, false), {}, true, ExportFormat::markdown, "|  |\n||\n"},
      {"csv: a kept irregular record loses only unchosen cells",
       "a;b;c\n1;2\n1;2;3;4\n",
       split_of(semi, false),
       {0, 1, 2},
       true,
       ExportFormat::csv,
       "a;b;c\n1;2\n1;2;3\n"},
      {"excel: a short irregular record gets empty cells",
       "a;b;c\n1;2\n1;2;3;4\n",
       split_of(semi, false),
       {0, 2},
       true,
       ExportFormat::excel,
       "a\tc\r\n1\t\r\n1\t3\r\n"},
      {"an automatic separator reads as a tab",
       "a\tb\n",
       split_of(config::SepAuto{}, false),
       {1},
       true,
       ExportFormat::csv,
       "b\n"},
  };
  // The empty bounds mean that no record has kept cells, so the split alone decides where cells
  // begin and end.
  for (const Case& c : cases)
    EXPECT_EQ(export_result(c.text, c.split, {}, c.columns, c.header, c.format), c.expected) << c.name;
}

// A cell starting with =, @, a tab, a carriage return or a sign gets an apostrophe in front,
// except a signed plain number: digits, with at most one point or comma that has digits on both
// sides. So -3,25 stays, while -.5, -3. and -1e5 are guarded. The apostrophe goes inside the
// quotes when the cell needs those too.
TEST(ExportResultTest, QuotesExcelCells) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-12", "-12"},    {"+3.5", "+3.5"},       {"-3,25", "-3,25"},  {"-", "'-"},
      {"-.5", "'-.5"},   {"-3.", "'-3."},        {"-1e5", "'-1e5"},   {"--3", "'--3"},
      {"=1+2", "'=1+2"}, {"@x", "'@x"},          {"\tx", "\"'\tx\""}, {"\rx", "\"'\rx\""},
      {"", ""},          {"a\"b", "\"a\"\"b\""}, {"plain", "plain"},
  };
  for (const auto& [cell, expected] : cases) EXPECT_EQ(quote_excel_cell(cell), expected) << cell;
}

// Cells are trimmed, and a carriage return followed by a line feed gives one <br>, not two. No
// cells at all still give a row with both outer bars.
TEST(ExportResultTest, WritesMarkdownRows) {
  EXPECT_EQ(markdown_row(std::vector<std::string>{}), "|  |");
  EXPECT_EQ(markdown_row(std::vector<std::string>{" a ", "b"}), "| a | b |");
  EXPECT_EQ(markdown_row(std::vector<std::string>{"a\r\nb\rc\nd"}), "| a<br>b<br>c<br>d |");
}

// The list is as wide as the widest record, header included, and places without a header cell get
// an empty name: three header cells above a record of five give two empty names. The flag tells
// whether a header record was found, so an empty text gives false even though the split asks for
// one.
TEST(ExportResultTest, ColumnNamesInventNothing) {
  const OutputSplit semi = split_of(config::SepSemicolon{}, true);
  EXPECT_EQ(result_column_names("h1;h2;h3\n1;2;3;4;5\n1\n", semi, {}), (ColumnNames{{"h1", "h2", "h3", "", ""}, true}));
  EXPECT_EQ(result_column_names("h1;h2;h3\n1\n", semi, {}), (ColumnNames{{"h1", "h2", "h3"}, true}));
  EXPECT_EQ(result_column_names("1;2\n1;2;3\n", split_of(config::SepSemicolon{}, false), {}),
            (ColumnNames{{"", "", ""}, false}));
  EXPECT_EQ(result_column_names("", semi, {}), (ColumnNames{{}, false}));
}

// A choice wider than the text made a table of ten gigabytes before it was refused.
TEST(ExportResultTest, StopsBuildingOnceTheCapIsPassed) {
  std::string text;
  // In excel each row would hold one "a", 99,999 tabs and a two-byte line end, 100,002 bytes
  // together, so the cap of 1,048,576 is passed in the eleventh of 100,000 rows.
  for (int i = 0; i < 100'000; ++i) text += "a\n";
  std::vector<std::uint64_t> columns(100'000);
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = i;
  const OutputSplit split = split_of(config::SepSemicolon{}, false);
  const std::size_t cap = 1 << 20;
  EXPECT_EQ(export_result(text, split, {}, columns, true, ExportFormat::excel, cap), std::nullopt);
  // Here the heading row alone passes the cap: 100,000 generated names with their bars take over
  // 1.5 million bytes.
  EXPECT_EQ(export_result(text, split, {}, columns, true, ExportFormat::markdown, cap), std::nullopt);
}

// An output exactly as long as the cap is returned whole. One byte more gives nullopt, not a
// shortened text, and the length that counts is that of the output with its own line ends.
TEST(ExportResultTest, TheCapIsInclusive) {
  const OutputSplit split = split_of(config::SepSemicolon{}, false);
  const std::vector<std::uint64_t> first = {0};
  // "ab;c\n" narrows to "ab\n" (3 bytes), "ab\r\n" in excel (4 bytes).
  EXPECT_EQ(export_result("ab;c\n", split, {}, first, true, ExportFormat::csv, 3), "ab\n");
  EXPECT_EQ(export_result("ab;c\n", split, {}, first, true, ExportFormat::csv, 2), std::nullopt);
  EXPECT_EQ(export_result("ab;c\n", split, {}, first, true, ExportFormat::excel, 4), "ab\r\n");
  EXPECT_EQ(export_result("ab;c\n", split, {}, first, true, ExportFormat::excel, 3), std::nullopt);
}

// Kept cells are read as kept, whatever the layout would cut, and the
// records after them are cut where they begin.
TEST(ExportResultTest, KeptCellsAreTheRecordsCells) {
  // Quotes are off, so without the kept bounds the line break inside "x\ny" would start a new
  // record.
  const OutputSplit semi = split_of(config::SepSemicolon{}, true, 0, false);
  // "N;1;v" is two cells; "x\ny" is one cell of a record on two lines.
  const std::string text = "k;v\nN;1;v\na;x\ny\nb;w\n";
  engine::OutputBounds bounds;
  // Cell spans count from the start of their record, not of the text: in the record at byte 4, 0-3
  // is "N;1" and 4-5 is "v".
  const std::vector<split::Span> first = {{0, 3}, {4, 5}};
  const std::vector<split::Span> second = {{0, 1}, {2, 5}};
  // The numbers are the record's start, its end before the line break and the start of the next
  // record. Records are added in text order.
  engine::keep_record_bounds(bounds, 4, 9, 10, first);
  engine::keep_record_bounds(bounds, 10, 15, 16, second);
  const std::vector<std::uint64_t> one = {1};
  EXPECT_EQ(export_result(text, semi, bounds, one, true, ExportFormat::csv), "v\nv\nx\ny\nw\n");
  EXPECT_EQ(export_result(text, semi, bounds, one, false, ExportFormat::excel), "v\r\n\"x\ny\"\r\nw\r\n");
  const std::vector<std::uint64_t> zero = {0};
  EXPECT_EQ(export_result(text, semi, bounds, zero, true, ExportFormat::markdown),
            "| k |\n| --- |\n| N;1 |\n| a |\n| b |\n");
  // Cutting "N;1;v" at each separator would make three cells and add an empty third name; the kept
  // cells hold the width at two.
  EXPECT_EQ(result_column_names(text, semi, bounds), (ColumnNames{{"k", "v"}, true}));
}

}  // namespace
}  // namespace velisk::exports
