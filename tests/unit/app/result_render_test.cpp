/*
 * Checks how a stored result becomes the text shown or written once its irregular lines and
 * unrecognised cells have been kept, applied or left pending. Rendering takes the output with its
 * byte spans and a mapping table: applied lines go, applied cells get numbered identifiers
 * recorded in the table, and pending ones can be masked. The later tests follow that text into the
 * stored resolved copy and into the preview, which is cut at a size limit. Spans are offsets into
 * the output, so a changed sample text needs its offsets changed too.
 */
#include "app/result_render.h"

#include <gtest/gtest.h>

#include "core/engine/numbering.h"

namespace velisk {
namespace {

using engine::CellForm;
using engine::IrregularSpan;
using engine::ResolutionState;
using engine::UnrecognizedCell;
using S = ResolutionState;

const std::string M(kPendingMask);

// Every case starts from a table without entries, so its numbering does not depend on the cases
// before it.
MappingTable new_table() { return MappingTable(Seed{}); }

// The cell whose value `value` stands in `output` at the first place from `from`.
UnrecognizedCell cell_at(std::string_view output, std::string_view value, CellForm form, bool is_mac,
                         std::size_t from = 0, std::string_view span_text = {}) {
  // The span can be wider than the value: a quoted cell holds n/a but covers "n/a" with its
  // quotes, and the search must then look for the quoted form.
  const std::string_view spanned = span_text.empty() ? value : span_text;
  const std::size_t at = output.find(spanned, from);
  // A value that is not found fails here; otherwise the wrapped offset would only show up as a
  // puzzling rendering.
  EXPECT_NE(at, std::string_view::npos) << spanned;
  return {form, 0, std::string(value), at, at + spanned.size(), is_mac};
}

// The two states are given apart from the spans and cells, so one sample can be rendered under
// several decisions.
StoredResult result_of(std::string output, std::vector<IrregularSpan> spans, std::vector<UnrecognizedCell> cells,
                       S irregular, S unrecognized) {
  StoredResult r;
  r.output = std::move(output);
  r.irregular_spans = std::move(spans);
  r.unrecognized_cells = std::move(cells);
  r.irregular_state = irregular;
  r.unrecognized_state = unrecognized;
  return r;
}

TEST(ResultRenderTest, LinesAndCellsFollowTheirStates) {
  // A span takes in its line break: "a;b\r\n" fills bytes 0 to 4, so "bad\r\n" is {5, 10}. In the
  // next sample the last line has no break and its span ends at 8.
  const std::string crlf = "a;b\r\nbad\r\nc;d\r\n";
  const std::string last = "a;b\r\nbad";
  const std::string mac = "x;n/a\ny;n/a\nz;zz\nw;?\n";
  // The second search starts at 3, past the n/a found at 2, and so finds the one at 8. Both cells
  // hold the same value and must share one identifier.
  const auto mac_cells = [&] {
    return std::vector{cell_at(mac, "n/a", CellForm::Plain, true), cell_at(mac, "n/a", CellForm::Plain, true, 3),
                       cell_at(mac, "zz", CellForm::Plain, true), cell_at(mac, "?", CellForm::Plain, false)};
  };
  const std::string quoted = "1,\"n/a\"\n";
  const std::string json = R"({"m": "abc", "ip": 12})";
  // A line holding an unrecognised cell.
  const std::string nested = "ok;1\nbad;n/a;x\nok;n/a\n";
  // The first n/a, at 9, lies inside the bad line's span {5, 15}; searching from 14 finds the one
  // at 18, outside it.
  const auto nested_cells = [&] {
    return std::vector{cell_at(nested, "n/a", CellForm::Plain, true),
                       cell_at(nested, "n/a", CellForm::Plain, true, 14)};
  };
  const std::vector<IrregularSpan> nested_line{{5, 15}};

  struct Case {
    const char* name;
    StoredResult result;
    bool mask_pending;
    std::string text;
    std::size_t entries;
  };
  // Removing a line takes its break away, while masking keeps the break, so the lines after it
  // stay in place. Entries are added only for cells really replaced: the four mac cells give
  // three, because n/a occurs twice, and masks give none. A cell inside a removed or masked line
  // adds no entry either, so the n/a left outside gets MAC_1.
  const Case cases[] = {
      {"both kept", result_of(crlf, {{5, 10}}, {}, S::Kept, S::Kept), false, crlf, 0},
      {"both none", result_of(crlf, {}, {}, S::None, S::None), true, crlf, 0},
      {"pending, no mask", result_of(crlf, {{5, 10}}, {}, S::Pending, S::None), false, crlf, 0},
      {"line removed", result_of(crlf, {{5, 10}}, {}, S::Applied, S::None), false, "a;b\r\nc;d\r\n", 0},
      {"line masked", result_of(crlf, {{5, 10}}, {}, S::Pending, S::None), true, "a;b\r\n" + M + "\r\nc;d\r\n", 0},
      {"last line masked", result_of(last, {{5, 8}}, {}, S::Pending, S::None), true, "a;b\r\n" + M, 0},
      {"line of breaks only", result_of("a\n\r\n", {{2, 4}}, {}, S::Pending, S::None), true, "a\n" + M + "\r\n", 0},
      {"cells numbered per value and kind", result_of(mac, {}, mac_cells(), S::None, S::Applied), false,
       "x;MAC_1\ny;MAC_1\nz;MAC_2\nw;IP_1\n", 3},
      {"cells masked", result_of(mac, {}, mac_cells(), S::None, S::Pending), true,
       "x;" + M + "\ny;" + M + "\nz;" + M + "\nw;" + M + "\n", 0},
      {"quoted cell keeps its quotes",
       result_of(quoted, {}, {cell_at(quoted, "n/a", CellForm::Quoted, true, 0, "\"n/a\"")}, S::None, S::Applied),
       false, "1,\"MAC_1\"\n", 1},
      {"JSON values become strings",
       result_of(json, {},
                 {cell_at(json, "abc", CellForm::JsonString, true, 0, "\"abc\""),
                  cell_at(json, "12", CellForm::JsonString, false)},
                 S::None, S::Applied),
       false, R"({"m": "MAC_1", "ip": "IP_1"})", 2},
      {"pending JSON value masked with its quotes",
       result_of(json, {}, {cell_at(json, "abc", CellForm::JsonString, true, 0, "\"abc\"")}, S::None, S::Pending), true,
       R"({"m": )" + M + R"(, "ip": 12})", 0},
      {"cell of a removed line skipped", result_of(nested, nested_line, nested_cells(), S::Applied, S::Applied), false,
       "ok;1\nok;MAC_1\n", 1},
      {"cell of a masked line skipped", result_of(nested, nested_line, nested_cells(), S::Pending, S::Applied), true,
       "ok;1\n" + M + "\nok;MAC_1\n", 1},
      {"lines applied, cells pending", result_of(nested, nested_line, nested_cells(), S::Applied, S::Pending), true,
       "ok;1\nok;" + M + "\n", 0},
  };
  for (const auto& c : cases) {
    MappingTable table = new_table();
    const RenderedText r = render_resolved_output(c.result, c.mask_pending, table);
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(table.entries().size(), c.entries) << c.name;
    // Both counts are unsigned, so a sum of 0 means both are 0. They concern fixed-width cells; a
    // mask written for a pending question is not counted in masked.
    EXPECT_EQ(r.short_count + r.masked, 0u) << c.name;
  }
}

TEST(ResultRenderTest, FallbacksAreRecordedUnderTheirPrefix) {
  const std::string out = "a;n/a\nb;none\n";
  // The table is filled before rendering, as it would be by values numbered earlier.
  MappingTable table = new_table();
  // A value already numbered under MAC_ keeps its identifier.
  EXPECT_EQ(engine::next_numbered_replacement(table, "MAC_", 1, "none", "none"), "MAC_1");
  // The n/a comes first in the text but MAC_1 is taken, so it becomes MAC_2, and none finds its
  // MAC_1 again. Only one entry is added, which makes two in all.
  const StoredResult r =
      result_of(out, {}, {cell_at(out, "n/a", CellForm::Plain, true), cell_at(out, "none", CellForm::Plain, true)},
                S::None, S::Applied);
  EXPECT_EQ(render_resolved_output(r, false, table).text, "a;MAC_2\nb;MAC_1\n");
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[1].to_entry(), (TableEntry{"num:MAC_", "MAC_2", "n/a"}));
}

TEST(ResultRenderTest, FixedWidthCellsFitTheirColumn) {
  struct Case {
    const char* name;
    std::uint64_t width;
    std::uint64_t mac_counter;  // next number of the MAC_ group beforehand, 0 for none
    std::uint64_t m_counter;    // the same for M
    std::string text;
    std::uint64_t short_count, masked;
    std::size_t new_entries;
  };
  // The full identifier is tried first, then the short M form, then a fill of X, and the result is
  // padded to the width. At width 5, MAC_10 needs 6 bytes, so M1 is used with three spaces. At
  // width 3, MAC_10 and M100 are both too wide, so the cell becomes XXX and no entry is added.
  const Case cases[] = {
      {"full identifier padded", 8, 0, 0, "MAC_1   ", 0, 0, 1},
      {"short identifier", 3, 0, 0, "M1 ", 1, 0, 1},
      {"nothing fits", 1, 0, 0, "X", 0, 1, 0},
      {"MAC_10 too wide", 5, 10, 0, "M1   ", 1, 0, 1},
      {"M100 too wide", 3, 10, 100, "XXX", 0, 1, 0},
      {"exact fit", 6, 10, 0, "MAC_10", 0, 0, 1},
  };
  for (const auto& c : cases) {
    MappingTable table = new_table();
    // A counter of 0 leaves the group untouched, and its numbering then starts at 1.
    if (c.mac_counter) table.group(engine::numbering_kind("MAC_")).next_number = c.mac_counter;
    if (c.m_counter) table.group(engine::numbering_kind("M")).next_number = c.m_counter;
    // The bars stand right against the cell, so a replacement of the wrong width would shift or
    // overwrite them.
    const std::string out = "|" + std::string(c.width, '?') + "|z\n";
    // The cell starts at 1, after the first bar, and its span covers the whole column width,
    // though the value is a single "?".
    UnrecognizedCell cell{CellForm::FixedWidth, c.width, "?", 1, 1 + c.width, true};
    const RenderedText r = render_resolved_output(result_of(out, {}, {cell}, S::None, S::Applied), false, table);
    EXPECT_EQ(r.text, "|" + c.text + "|z\n") << c.name;
    EXPECT_EQ(r.short_count, c.short_count) << c.name;
    EXPECT_EQ(r.masked, c.masked) << c.name;
    EXPECT_EQ(table.entries().size(), c.new_entries) << c.name;
  }
}

TEST(ResultRenderTest, ResolvedTextFollowsTheLatestStates) {
  MappingTable table = new_table();
  StoredResult r = result_of("a;b\nbad\n", {{4, 8}}, {}, S::Applied, S::None);
  r = apply_resolutions(std::move(r), table);
  EXPECT_EQ(r.resolved, "a;b\n");
  // Going back to Kept must drop the earlier resolved text, or text() would go on returning the
  // version without the line.
  r.irregular_state = S::Kept;
  r = apply_resolutions(std::move(r), table);
  EXPECT_FALSE(r.resolved);
  EXPECT_EQ(r.text(), "a;b\nbad\n");
}

TEST(ResultRenderTest, PreviewCutsOnALineFeedBeforeTheLimit) {
  const std::size_t L = kPreviewLimit;
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    const char* name;
    std::string text;
    std::size_t preview;
    bool truncated;
  };
  // The cut falls after the last line feed among the first L bytes, and that line feed is kept:
  // one at index 10 gives 11 bytes. One at index L is past the limit and does not count, which
  // leaves the earlier one at index 1 and a preview of 2 bytes. Without a line feed the cut is at
  // L, or one byte sooner when a two-byte character would be split.
  const Case cases[] = {
      {"at the limit", std::string(L, 'a'), L, false},
      {"one past, line feed at 10", std::string(10, 'a') + "\n" + std::string(L - 10, 'b'), 11, true},
      {"one past, no line feed", std::string(L + 1, 'a'), L, true},
      {"line feed just before the cut", std::string(L - 1, 'a') + "\n" + "bb", L, true},
      {"line feed at the cut not counted", "a\n" + std::string(L - 2, 'a') + "\nb", 2, true},
      {"character across the cut", std::string(L - 1, 'a') + e_acute + "a", L - 1, true},
      {"character ending at the cut", std::string(L - 2, 'a') + e_acute + "a", L, true},
      {"line feed at 149,999", std::string(149'999, 'a') + "\n" + std::string(L + 1 - 150'000, 'c'), 150'000, true},
  };
  for (const auto& c : cases) {
    const PreviewText p = cut_preview(c.text);
    EXPECT_EQ(p.preview.size(), c.preview) << c.name;
    EXPECT_EQ(p.preview, c.text.substr(0, c.preview)) << c.name;
    EXPECT_EQ(p.truncated, c.truncated) << c.name;
    // Fed in pieces, the sink keeps what the cut needs and nothing more.
    PreviewSink sink;
    for (std::size_t at = 0; at < c.text.size(); at += 65'537) sink.append(std::string_view(c.text).substr(at, 65'537));
    // The pieces must give the same cut as the whole text, wherever their borders fall.
    const PreviewText q = std::move(sink).finish();
    EXPECT_EQ(q.preview, p.preview) << c.name;
    EXPECT_EQ(q.truncated, p.truncated) << c.name;
  }
}

TEST(ResultRenderTest, MaskedPreviewIsCutFromTheRendering) {
  // The rendering is shorter than the output: the mask takes less room than the line.
  std::string out = std::string(10, 'a') + "\n" + std::string(kPreviewLimit, 'b') + "\n";
  // The span covers the long line and its break. The output passes the limit by 12 bytes, but the
  // sink receives only the rendering, so nothing is truncated.
  StoredResult r = result_of(out, {{11, out.size()}}, {}, S::Pending, S::None);
  MappingTable table = new_table();
  PreviewSink sink;
  render_resolved_output(r, true, table, sink);
  const PreviewText p = std::move(sink).finish();
  EXPECT_EQ(p.preview, std::string(10, 'a') + "\n" + M + "\n");
  EXPECT_FALSE(p.truncated);
}

// The page's preview masks only while a question is open; once both are
// settled it is the result's text, the resolved one when there is one.
TEST(ResultRenderTest, MaskedPreviewMasksOnlyWhatIsStillOpen) {
  const std::string out = "a;b\nbad\nc;n/a\n";
  const std::vector<IrregularSpan> bad_line{{4, 8}};
  const auto cells = [&] { return std::vector{cell_at(out, "n/a", CellForm::Plain, true)}; };
  // Here the line is removed and the cell kept, so no question is open. The resolved text is set
  // by hand because apply_resolutions is not called.
  StoredResult resolved = result_of(out, bad_line, cells(), S::Applied, S::Kept);
  resolved.resolved = "a;b\nc;n/a\n";
  struct Case {
    const char* name;
    StoredResult result;
    std::string preview;
  };
  // In the first two cases one question is pending and the other kept, so only the open one may be
  // masked: the n/a stays readable while the line is open, and the bad line while the cell is.
  const Case cases[] = {
      {"line open", result_of(out, bad_line, cells(), S::Pending, S::Kept), "a;b\n" + M + "\nc;n/a\n"},
      {"cell open", result_of(out, bad_line, cells(), S::Kept, S::Pending), "a;b\nbad\nc;" + M + "\n"},
      {"nothing to decide", result_of(out, {}, {}, S::None, S::None), out},
      {"settled", resolved, "a;b\nc;n/a\n"},
  };
  for (const auto& c : cases) {
    MappingTable table = new_table();
    const PreviewText p = masked_preview(c.result, table);
    EXPECT_EQ(p.preview, c.preview) << c.name;
    EXPECT_EQ(p.size, c.preview.size()) << c.name;
    EXPECT_FALSE(p.truncated) << c.name;
    // A preview must not number anything, or looking at a result would change the identifiers
    // given later.
    EXPECT_TRUE(table.entries().empty()) << c.name;
  }
}

TEST(ResultRenderTest, InsertHandsBackTheEarlierRecord) {
  ResultMap results;
  auto first = std::make_shared<const StoredResult>(result_of("1", {}, {}, S::None, S::None));
  auto second = std::make_shared<const StoredResult>(result_of("2", {}, {}, S::None, S::None));
  // A new id gives back null. Reusing an id gives back the very record it replaces, compared by
  // pointer, and the map then holds the new one.
  EXPECT_EQ(insert_stored_result(results, 7, first), nullptr);
  EXPECT_EQ(insert_stored_result(results, 7, second), first);
  EXPECT_EQ(results.at(7), second);
}

}  // namespace
}  // namespace velisk
