/*
 * Checks the JSON reply that shows how a text splits into columns. Settings and text go through
 * build_preview, and write_preview turns the result into JSON. Small documents are compared in
 * full or by size and hash, so any changed byte shows. Very wide or long ones are parsed instead,
 * to check that the lists and texts are cut while the counts still cover the whole document.
 */
#include "app/replies/preview_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "core/text/utf8.h"

namespace velisk::engine {
namespace {

TEST(FloatJsonText, ShortestDigitsThatReadBackAsTheFloat) {
  struct Case {
    float value;
    const char* text;
  };
  // Whole numbers keep ".0". A quotient that lands on the same float as a literal prints the same
  // digits, so 185/200 gives "0.925", without the longer tail the value would show as a double.
  const Case cases[] = {
      {1.0f, "1.0"},     {0.0f, "0.0"},
      {0.925f, "0.925"}, {185.0f / 200.0f, "0.925"},
      {0.9f, "0.9"},     {1.0f / 3.0f, "0.33333334"},
      {0.005f, "0.005"},
  };
  for (const auto& c : cases) EXPECT_EQ(replies::float_json_text(c.value), c.text) << c.value;
}

TEST(WritePreview, WritesEveryMemberInOrder) {
  config::SplitConfig settings;
  settings.separator = config::SepSemicolon{};
  settings.has_header = true;
  const Preview p = build_preview("h;\"q\"\"\"\n1;2\n3\n", settings);
  std::string out;
  replies::write_preview(out, p);
  // Nothing was cut, so the reply has no truncated member.
  EXPECT_EQ(out,
            R"({"separator":{"kind":"semicolon"},"confidence":1.0,"ncols":2,"maxCols":2,"header":["h","q\""],)"
            R"("rows":[{"lineNo":2,"cells":["1","2"],"irregular":false},{"lineNo":3,"cells":["3"],"irregular":true}],)"
            R"("totalRecords":3,"irregularCount":1,"irregularLines":[3],"hints":[{"mac":false,"ip":false},)"
            R"({"mac":false,"ip":false}],"rawLines":["h;\"q\"\"\"","1;2","3"],"headerSuspect":false})");
}

std::string preview_reply(std::string_view text, const config::SplitConfig& settings) {
  std::string out;
  replies::write_preview(out, build_preview(text, settings));
  return out;
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  // The cast matters: where char is signed, a byte above 7F would be sign-extended and change the
  // upper bits of the hash. The product wraps modulo 2^64, which is well defined for unsigned
  // types.
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return h;
}

config::SplitConfig split_settings(config::Separator separator, bool header, std::uint64_t skip = 0) {
  config::SplitConfig s;
  s.separator = std::move(separator);
  s.has_header = header;
  s.skip_lines = skip;
  return s;
}

// `records` records of `cols` semicolon-separated cells, some of them MAC addresses.
std::string grid(std::size_t records, std::size_t cols) {
  std::string t;
  for (std::size_t r = 0; r < records; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      if (c != 0) t += ';';
      // Columns 3, 10, 17 and so on hold the MAC address; the others hold text naming their record
      // and column, such as "r0c1".
      t += c % 7 == 3 ? "00:1a:2b:3c:4d:5e" : "r" + std::to_string(r) + "c" + std::to_string(c);
    }
    t += "\r\n";
  }
  return t;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string t;
  for (std::size_t i = 0; i < times; ++i) t += piece;
  return t;
}

// Documents whose replies stay within every bound the preview sets: their replies
// are the ones the preview always gave, byte for byte.
TEST(WritePreview, RepliesWithinTheBoundsAreUnchanged) {
  const std::string at_cell_bound = "x" + repeated("\xC3\xA9", 2047) + "y";  // 4,096 bytes
  struct Case {
    const char* name;
    std::string text;
    config::SplitConfig settings;
    // The expected reply is kept as its length and hash, since some replies exceed a megabyte. A
    // deliberate change to the format means new values for both.
    std::size_t size;
    std::uint64_t hash;
  };
  // Several cases sit right on a bound, counted after unquoting and trimming: 1365 times ab"" plus
  // "c" unquotes to 1365 x 3 + 1 = 4096 bytes, and the "z" cell is 4096 bytes without its outer
  // spaces. The long raw line has 16 x 1024 = 16384 bytes. The "fixed" case passes its cuts out of
  // order, with a zero and a repeat.
  const Case cases[] = {
      {"mixed",
       "Nom;\"Adresse \"\"IP\"\"\";MAC\r\nAnn;10.0.0.1;00:1a:2b:3c:4d:5e\r\n\r\nBob;10.0.0.2\r\nÉve;fe80::1;001A2B3C4D5E\r\n",
       split_settings(config::SepSemicolon{}, true), 617, 5858201314257406949u},
      {"spaces detected", "name   size\nfoo    12\nbar baz  3\n", split_settings(config::SepAuto{}, true), 409,
       12609126650622056804u},
      {"fixed", "ab  cd    ef\nabcdefghijkl\n", split_settings(config::SepFixed{{10, 0, 4, 4}}, false), 439,
       2691855723751305908u},
      {"skipped lines", "junk\n\"x\ny\";z\nh1;h2\n1;2\n", split_settings(config::SepAuto{}, true, 2), 338,
       4774159431545365381u},
      {"empty", "", split_settings(config::SepAuto{}, false), 229, 3499532230145911470u},
      {"columns at the bound", grid(61, 1000), split_settings(config::SepSemicolon{}, true), 1064281,
       11750053992578789415u},
      {"header wider than the data", grid(1, 1000) + grid(3, 4), split_settings(config::SepSemicolon{}, true), 19601,
       8554385824362008707u},
      {"cells at the bound",
       at_cell_bound + ";\"" + repeated("ab\"\"", 1365) + "c\";  " + repeated("z", 4096) + "  \n\"" +
           repeated("\"\"", 3000) + "\";" + at_cell_bound + "\n",
       split_settings(config::SepSemicolon{}, false), 56618, 5007912040769651287u},
      {"raw line at the bound", repeated("0123456789abcdef", 1024) + "\nshort\n",
       split_settings(config::SepFixed{{4096, 8192, 12288}}, false), 33204, 1899665627377399723u},
  };
  for (const auto& c : cases) {
    const std::string out = preview_reply(c.text, c.settings);
    EXPECT_EQ(out.size(), c.size) << c.name;
    EXPECT_EQ(fnv1a(out), c.hash) << c.name;
  }
}

// One line of a million fields, or one cell of megabytes: the reply lists a
// screenful and says it was cut, while the counts cover the whole document.
TEST(WritePreview, AWideRecordListsOnlyTheFirstColumnsAndBytes) {
  // The empty text after the last semicolon is a field too, hence one more field than separators.
  const std::string wide = repeated("a;", 1'000'000);  // 1,000,001 fields
  // The leading "x" puts each two-byte character at an odd offset, so a cut at an even byte count
  // would fall inside one.
  const std::string accents = "x" + repeated("\xC3\xA9", 1'000'000);
  // Unquoting shrinks each four-byte piece to three, so the cell still holds 1.5 million bytes.
  const std::string quoted = "\"" + repeated("ab\"\"", 500'000) + "\"";
  struct Case {
    const char* name;
    std::string text;
    config::SplitConfig settings;
    // These describe the whole document, not the part listed. A wide first record followed by two
    // of two cells gives ncols 2, max_cols 1,000,001 and one irregular record; the same line used
    // as a header counts in neither width.
    std::uint64_t ncols, max_cols, irregular_count, total_records;
    std::size_t header_cells;  // listed; 0 without a header
    std::size_t first_row_cells;
    bool first_row_irregular;
  };
  const Case cases[] = {
      {"wide line", wide, split_settings(config::SepSemicolon{}, false), 1'000'001, 1'000'001, 0, 1, 0, kPreviewColumns,
       false},
      {"wide line detected", wide, split_settings(config::SepAuto{}, false), 1'000'001, 1'000'001, 0, 1, 0,
       kPreviewColumns, false},
      {"wide header", wide + "\n1;2\n", split_settings(config::SepSemicolon{}, true), 2, 2, 0, 2, kPreviewColumns, 2,
       false},
      {"wide first row", wide + "\n1;2\n3;4\n", split_settings(config::SepSemicolon{}, false), 2, 1'000'001, 1, 3, 0,
       kPreviewColumns, true},
      {"one long cell", accents, split_settings(config::SepSemicolon{}, false), 1, 1, 0, 1, 0, 1, false},
      {"one long quoted cell", quoted, split_settings(config::SepSemicolon{}, false), 1, 1, 0, 1, 0, 1, false},
  };
  for (const auto& c : cases) {
    const std::string out = preview_reply(c.text, c.settings);
    // Stops before parsing if the reply has grown with the input.
    ASSERT_LT(out.size(), 64'000u) << c.name;
    const auto reply = nlohmann::json::parse(out);
    EXPECT_EQ(reply["ncols"], c.ncols) << c.name;
    EXPECT_EQ(reply["maxCols"], c.max_cols) << c.name;
    EXPECT_EQ(reply["irregularCount"], c.irregular_count) << c.name;
    EXPECT_EQ(reply["totalRecords"], c.total_records) << c.name;
    EXPECT_EQ(reply["header"].is_null() ? 0 : reply["header"].size(), c.header_cells) << c.name;
    EXPECT_EQ(reply["rows"][0]["cells"].size(), c.first_row_cells) << c.name;
    EXPECT_EQ(reply["rows"][0]["irregular"], c.first_row_irregular) << c.name;
    EXPECT_EQ(reply["hints"].size(), std::min<std::uint64_t>(c.max_cols, kPreviewColumns)) << c.name;
    // The find gives npos for a text without a newline, and the minimum then falls back to the
    // line limit. The boundary step moves back so that a character is not cut in two.
    const std::size_t line_shown = text::floor_char_boundary(c.text, std::min(c.text.find('\n'), kPreviewLineBytes));
    EXPECT_EQ(reply["rawLines"][0], c.text.substr(0, line_shown)) << c.name;
    EXPECT_EQ(reply["truncated"], true) << c.name;
  }
  // Texts are cut on a character boundary, after unquoting.
  const auto semicolon = split_settings(config::SepSemicolon{}, false);
  const auto accent_reply = nlohmann::json::parse(preview_reply(accents, semicolon));
  // The limit would split a two-byte character, so the cell ends one byte earlier.
  EXPECT_EQ(accent_reply["rows"][0]["cells"][0], accents.substr(0, kPreviewCellBytes - 1));
  const auto quoted_reply = nlohmann::json::parse(preview_reply(quoted, semicolon));
  // The division rounds down, so one extra piece makes the expected text long enough before it is
  // cut to the exact limit.
  EXPECT_EQ(quoted_reply["rows"][0]["cells"][0],
            repeated("ab\"", kPreviewCellBytes / 3 + 1).substr(0, kPreviewCellBytes));
}

}  // namespace
}  // namespace velisk::engine
