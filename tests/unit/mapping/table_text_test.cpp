/*
 * Checks the text form of a mapping table in both directions. The writer side pins the exact
 * bytes: header, seed row, then one quoted row per entry. The reader side is looser, taking
 * hand-made and spreadsheet files, and its tests go from splitting cells, through choosing a row's
 * kind and seed, to the lookup maps rebuilt from the rows. Most tests go through parse(), which
 * supplies a fallback seed, and compare the entries in order, since the order of rows decides
 * which one wins a lookup.
 */
#include "core/mapping/table_text.h"

#include <gtest/gtest.h>

#include "core/text/decode.h"
#include "unit/mapping/seed_of.h"

namespace velisk {
namespace {

using testing::seed_of;

// Handed to the reader as the seed to use when the text gives none. It differs from the seeds
// written in the tests, so finding it in a result shows that no seed row was taken.
const Seed kFallback = seed_of(0xEE);

std::vector<TableEntry> entries_of(const MappingTable& t) {
  std::vector<TableEntry> out;
  for (const auto e : t.entries()) out.push_back(e.to_entry());
  return out;
}

MappingTable table_with(const Seed& seed, const std::vector<TableEntry>& entries) {
  MappingTable t(seed);
  for (const auto& e : entries) t.append_entry(e);
  return t;
}

// A refused text fails the test but still yields an empty table, so that callers can go on and use
// the result without a check of their own.
ParsedTable parse(std::string_view text) {
  auto parsed = parse_table_text(text, kFallback);
  EXPECT_TRUE(parsed) << text;
  if (!parsed) return {MappingTable(kFallback), 0};
  return std::move(*parsed);
}

const std::string kHeader = "identifiant;valeur_originale;type\r\n";

TEST(TableTextTest, WriterLaysOutHeaderSeedRowAndQuotedRows) {
  Seed seed;
  // The bytes run 01, 09, 11 up to 31 * 8 + 1 = 249, f9, so a swapped or dropped byte shows in the
  // hex.
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 8 + 1);
  // An entry lists kind, replacement and original, while a row has replacement, original and kind:
  // the second entry comes out as '-x, '=1+1, mot.
  const auto t = table_with(seed, {{"num:Client ", "Client 1", "Jean \"Jo\" Dupont"}, {"mot", "-x", "=1+1"}});
  EXPECT_EQ(write_table_text(t),
            kHeader +
                "\"0109111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e9f1f9\";\"\";\"meta:graine\"\r\n"
                "\"Client 1\";\"Jean \"\"Jo\"\" Dupont\";\"num:Client \"\r\n"
                "\"'-x\";\"'=1+1\";\"mot\"\r\n");
  // A table without entries still gets its header and seed row.
  EXPECT_EQ(write_table_text(MappingTable(seed_of(0))),
            kHeader + "\"" + std::string(64, '0') + "\";\"\";\"meta:graine\"\r\n");
}

TEST(TableTextTest, CellsGetTheFormulaGuardAndDoubledQuotes) {
  // The guard looks at the first character only, so " =x" gets none. A leading apostrophe is
  // guarded too, otherwise a value that really starts with '= would lose its apostrophe when read
  // back. The guard goes inside the quotes: =" becomes '="" and is then wrapped.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},          {"abc", "\"abc\""},  {"=1+1", "\"'=1+1\""}, {"+33", "\"'+33\""}, {"-5", "\"'-5\""},
      {"@a", "\"'@a\""},     {"\tx", "\"'\tx\""}, {"\rx", "\"'\rx\""},   {"'a", "\"''a\""},   {"a\"b", "\"a\"\"b\""},
      {"=\"", "\"'=\"\"\""}, {"a=b", "\"a=b\""},  {"\"", "\"\"\"\""},    {" =x", "\" =x\""},  {"é", "\"é\""},
  };
  for (const auto& [value, cell] : cases) EXPECT_EQ(quote_table_cell(value), cell) << value;
}

TEST(TableTextTest, FormulaGuardIsRemovedOnlyBeforeAFormulaCharacter) {
  // One apostrophe at most is taken off, so ''a gives 'a. It stays when a letter or nothing
  // follows it, as a person may have typed it.
  const std::pair<std::string, std::string> cases[] = {
      {"'=1", "=1"}, {"'+1", "+1"}, {"'-1", "-1"}, {"'@a", "@a"}, {"'\ta", "\ta"}, {"'\ra", "\ra"},
      {"''a", "'a"}, {"'a", "'a"},  {"'", "'"},    {"=1", "=1"},  {"", ""},        {"a'=", "a'="},
  };
  for (const auto& [cell, value] : cases) EXPECT_EQ(strip_formula_guard(cell), value) << cell;
}

TEST(TableTextTest, WrittenTablesReadBackUnchanged) {
  // The values hold each thing the format must protect: guard characters, delimiters, quotes and
  // the three line endings. One original is empty, and one kind has a quote and a semicolon of its
  // own.
  const std::vector<TableEntry> entries = {
      {"num:CLIENT_", "CLIENT_1", "Alpha"},
      {"mot", "=cmd", "+33 1 23"},
      {"mot", "-moins", "@arobase"},
      {"mot", "\ttab", "\rretour"},
      {"mot", "'apostrophe", "''deux"},
      {"rand:chiffres", "123", "a;b\"c\"\r\nd\ne\rf"},
      {"num:", "7", ""},
      {"ip", "10.0.0.2", "192.168.1.1"},
      {"mac", "02:00:00:00:00:01", "0a:1b:2c:3d:4e:5f"},
      {"eui64", "02:00:00:00:00:00:00:01", "0a:1b:2c:3d:4e:5f:60:71"},
      {"num:x\"y;z", "x\"y;z1", "é ü 中"},
  };
  const auto parsed = parse(write_table_text(table_with(seed_of(9), entries)));
  EXPECT_EQ(entries_of(parsed.table), entries);
  EXPECT_EQ(parsed.table.seed(), seed_of(9));
  EXPECT_EQ(parsed.ignored, 0u);
  EXPECT_EQ(table_groups(parsed.table.entries()), table_groups(entries));
}

// The ignored count covers rows whose identifier and original are equal. Rows skipped for another
// reason, such as an unknown type, leave it at zero.
struct ReadCase {
  std::string name;
  std::string text;
  std::vector<TableEntry> entries;
  std::uint64_t ignored = 0;
};

// The header line alone picks the delimiter, by rank and not by count: a semicolon beats a comma,
// and a comma beats a tab. In "a,b;c" the semicolon is chosen, so "A,1" below it stays one cell.
TEST(TableTextTest, ReaderTakesWhatPeopleAndSpreadsheetsWrite) {
  // Without a type, the digits at the end of the identifier decide: CLIENT_7 gives num:CLIENT_,
  // 123 gives num: with an empty prefix, and Bravo gives mot. This happens on the raw cell, which
  // is why '=A1 has the kind num:'=A although its identifier becomes =A1. Types must match
  // exactly, so "Mac" and " mot" are unknown. Equal MAC addresses are found even when written with
  // different separators and case.
  const ReadCase cases[] = {
      {"commas without quotes", "identifiant,valeur_originale,type\nA1,x,mot\n", {{"mot", "A1", "x"}}},
      {"tabs", "identifiant\tvaleur\n\"A\"\tx\tmot\r\n", {{"mot", "A", "x"}}},
      {"a semicolon wins over a comma", "a,b;c\nA,1;x;mot\n", {{"mot", "A,1", "x"}}},
      {"a comma wins over a tab", "a\tb,c\nA\t1,x,mot\n", {{"mot", "A\t1", "x"}}},
      {"two columns: numbered kinds from the identifier",
       "id;val\nCLIENT_7;Alpha\nCLIENT_12;Beta\n123;Gamma\nBravo;Alpha\n",
       {{"num:CLIENT_", "CLIENT_7", "Alpha"},
        {"num:CLIENT_", "CLIENT_12", "Beta"},
        {"num:", "123", "Gamma"},
        {"mot", "Bravo", "Alpha"}}},
      {"an empty type cell infers too", "h;h;h\nN5;x;\n", {{"num:N", "N5", "x"}}},
      {"the kind is inferred before the guard goes", "h;h\n'=A1;x\n", {{"num:'=A", "=A1", "x"}}},
      {"equal identifier and original are ignored",
       "h;h;h\n10.0.0.1;10.0.0.1;ip\n0A-1B-2C-3D-4E-5F;0a:1b:2c:3d:4e:5f;mac\nsame;same;mot\nA;B;mot\n",
       {{"mot", "A", "B"}},
       3},
      {"the guard is removed before comparing", "h;h;h\n'=x;=x;mot\nA;x;mot\n", {{"mot", "A", "x"}}, 1},
      {"unknown types are skipped without counting",
       "h;h;h\nA;x;Mac\nB;x;ip4\nC;x;rand:mots\nD;x;rand:\nE;x; mot\nF;x;num:\n",
       {{"num:", "F", "x"}}},
      {"short records and empty identifiers are skipped", "h;h\nlonely\n\n;x;mot\nA;x;mot\n", {{"mot", "A", "x"}}},
      {"LF, CR LF and a lone CR end records",
       "h;h\nA;1;mot\r\nB;2;mot\rC;3;mot\nD;4;mot",
       {{"mot", "A", "1"}, {"mot", "B", "2"}, {"mot", "C", "3"}, {"mot", "D", "4"}}},
      {"line breaks and delimiters inside quotes end nothing",
       "h;h\n\"A\r\nB\";\"x;\ny\";mot\n",
       {{"mot", "A\r\nB", "x;\ny"}}},
      {"quotes may open and close mid cell", "h;h\nab\"c;d\"ef;x\"\"y;mot\n", {{"mot", "abc;def", "xy"}}},
      {"doubled quotes inside quotes", "h;h\n\"a\"\"b\";\"\"\"\";mot\n", {{"mot", "a\"b", "\""}}},
      {"an unclosed quote takes the rest of the text", "h;h\nA;\"x;mot\nB;y;mot\n", {{"mot", "A", "x;mot\nB;y;mot\n"}}},
      {"a quote at the very end closes", "h;h\nA;\"x\"", {{"mot", "A", "x"}}},
      {"byte-order marks before the header are skipped", "\xEF\xBB\xBF\xEF\xBB\xBFh;h\nA;x;mot\n", {{"mot", "A", "x"}}},
      {"a hand-written apostrophe before a letter stays", "h;h\n'Bonjour;x;mot\n", {{"mot", "'Bonjour", "x"}}},
      {"cells past the third are not read", "h;h\nA;x;mot;extra;more\n", {{"mot", "A", "x"}}},
      {"the first line is the header whatever it holds", "A;x;mot\nB;y;mot\n", {{"mot", "B", "y"}}},
      {"a row with its type keeps control characters", "h;h\nA\x01;x\x7F;mot\n", {{"mot", "A\x01", "x\x7F"}}},
      {"rows without a type that hold control characters are skipped",
       "h;h\nA\x01;x\nB;\xC2\x9Fy\nC\x1F;\nD\t1;\"y\r\nz\"\n",
       {{"num:D\t", "D\t1", "y\r\nz"}}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.text);
    EXPECT_EQ(entries_of(parsed.table), c.entries) << c.name;
    EXPECT_EQ(parsed.ignored, c.ignored) << c.name;
  }
}

TEST(TableTextTest, TextsThatHoldNoTableAreRefused) {
  // A text needs one usable entry or a valid seed to count as a table. In the cleared seed case
  // the later "bad" row undoes the good seed before it, which leaves neither. The last case passes
  // its length, 30, because the literal holds a zero byte after "C;" and would otherwise end
  // there.
  const std::pair<std::string, std::string> cases[] = {
      {"empty", ""},
      {"marks only", "\xEF\xBB\xBF\xEF\xBB\xBF"},
      {"no delimiter in the first line", "identifiant valeur\nA;x;mot\n"},
      {"header only", kHeader},
      {"only ignored, skipped and unknown rows", "h;h;h\nA;A;mot\nB;x;other\n;x;mot\nsolo\n"},
      {"a cleared seed and no entries", "h;h;h\n" + std::string(64, 'a') + ";;meta:graine\nbad;;meta:graine\n"},
      {"no row of a known kind: untyped rows of control characters, unknown types",
       std::string("h;h\n\x89\x01;\x02\nA;\x1B\n\x7F;B\nC;\x00\nD;x;\x01mot\n", 30)},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(parse_table_text(text, kFallback)) << name;
}

TEST(TableTextTest, TheLastSeedRowDecidesAndABadOneLeavesTheFallback) {
  // Sixty-four digits in mixed case: 22 written out and 42 ones.
  const std::string a(64, 'a'), b = "0123456789ABCDEFabcdef" + std::string(42, '1');
  Seed seed_b{};
  for (std::size_t i = 0; i < 32; ++i) {
    // Setting bit 0x20 turns A to F into lower case, so both cases give 10 to 15: the pair AB
    // becomes 0xAB.
    auto hex = [](char ch) { return ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10; };
    seed_b[i] = static_cast<std::uint8_t>(hex(b[2 * i]) << 4 | hex(b[2 * i + 1]));
  }
  // A malformed seed row after a good one brings back the fallback, not the earlier seed. The bad
  // rows have 63 digits, 65 digits or a g in them. They come with an entry, since without one the
  // whole text would be refused.
  const std::pair<std::string, Seed> cases[] = {
      {"\"" + a + "\";\"\";\"meta:graine\"\n", seed_of(0xAA)},
      {a + ";;meta:graine\n" + b + ";x;meta:graine\n", seed_b},
      {a + ";;meta:graine\n" + a.substr(1) + ";;meta:graine\nA;x;mot\n", kFallback},
      {a.substr(1) + ";;meta:graine\nA;x;mot\n", kFallback},
      {a + "a;;meta:graine\nA;x;mot\n", kFallback},
      {a.substr(1) + "g;;meta:graine\nA;x;mot\n", kFallback},
      {"A;x;mot\n", kFallback},
  };
  for (const auto& [rows, seed] : cases) {
    const auto parsed = parse("h;h;h\n" + rows);
    EXPECT_EQ(parsed.table.seed(), seed) << rows;
  }
  // A seed row alone gives an empty table with that seed.
  EXPECT_TRUE(parse("h;h;h\n" + a + ";;meta:graine\n").table.entries().empty());
}

TEST(TableTextTest, ReplayRebuildsGroupsFirstRowWinsAndAddressMapsLastRowWins) {
  const auto parsed = parse(
      "h;h;h\n"
      "CLIENT_7;Alpha;num:CLIENT_\n"
      "CLIENT_12;Beta;num:CLIENT_\n"
      "CLIENT_3;ALPHA ;num:CLIENT_\n"
      "OTHER_99;Gamma;num:CLIENT_\n"
      "CLIENT_99999999999999999999;Delta;num:CLIENT_\n"
      "W1;mot;mot\n"
      "W2;mot;mot\n"
      "42;Jean;rand:chiffres\n"
      "02:00:00:00:00:01;0a:1b:2c:3d:4e:5f;mac\n"
      "02:00:00:00:00:02;0A-1B-2C-3D-4E-5F;mac\n"
      "not a mac;0a:1b:2c:3d:4e:60;mac\n"
      "02:00:00:00:00:00:00:09;0a:1b:2c:3d:4e:5f:60:71;eui64\n"
      "10.9.9.9;10.0.0.1;ip\n"
      "10.9.9.8;010.0.0.1;ip\n"
      "10.09.9.7;10.0.0.2;ip\n"
      "2001:db8::9;2001:DB8::1;ip\n");
  const MappingTable& t = parsed.table;
  // All sixteen rows stay as entries, including those whose address cannot be read; such rows are
  // only left out of the maps checked below.
  EXPECT_EQ(t.entries().size(), 16u);

  const TableGroup* clients = t.find_group("num:CLIENT_");
  ASSERT_NE(clients, nullptr);
  // The highest number after the prefix is 12, so 13 is next. OTHER_99 lacks the prefix, and the
  // twenty-digit number does not fit in 64 bits, so neither moves the count.
  EXPECT_EQ(clients->next_number, 13u);
  EXPECT_EQ(clients->by_value.find("Alpha"), "CLIENT_7");
  // The \x01 in front marks the key for the normalized spelling, which the first row, Alpha,
  // holds. The literal is split because the a of alpha is a hex digit and would be read as part of
  // the escape.
  EXPECT_EQ(clients->by_value.find("\x01"
                                   "alpha"),
            "CLIENT_7");
  EXPECT_EQ(clients->by_value.find("ALPHA "), "CLIENT_3");
  for (const char* used : {"CLIENT_7", "CLIENT_12", "CLIENT_3", "OTHER_99"}) EXPECT_TRUE(clients->used.contains(used));

  const TableGroup* words = t.find_group("mot");
  ASSERT_NE(words, nullptr);
  // Kind mot keeps the first row for a repeated value, but has no normalized key and records no
  // used replacements, unlike the numbered and random kinds.
  EXPECT_EQ(words->by_value.find("mot"), "W1");
  EXPECT_EQ(words->by_value.find("\x01"
                                 "mot"),
            std::nullopt);
  EXPECT_EQ(words->used.size(), 0u);

  const TableGroup* digits = t.find_group("rand:chiffres");
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->by_value.find("\x01"
                                  "jean"),
            "42");
  EXPECT_TRUE(digits->used.contains("42"));

  const MacBytes mac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  // Both spellings name one address, so the map holds a single pair, from the later row. The
  // replaced fake address stays in the used set, which therefore has two members. The row with
  // "not a mac" adds to neither.
  ASSERT_NE(t.mac_map().find(mac), nullptr);
  EXPECT_EQ(*t.mac_map().find(mac), (MacBytes{2, 0, 0, 0, 0, 2}));
  EXPECT_EQ(t.mac_map().size(), 1u);
  EXPECT_TRUE(t.mac_used().contains(MacBytes{2, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(t.mac_used().contains(MacBytes{2, 0, 0, 0, 0, 2}));
  EXPECT_EQ(t.mac_used().size(), 2u);
  EXPECT_EQ(t.eui64_map().size(), 1u);
  EXPECT_TRUE(t.eui64_used().contains(Eui64Bytes{2, 0, 0, 0, 0, 0, 0, 9}));

  // Leading zeros: accepted in an original, not in an identifier.
  const auto* ip = t.ip_map().find(IpAddress::v4_of(10, 0, 0, 1));
  ASSERT_NE(ip, nullptr);
  EXPECT_EQ(*ip, IpAddress::v4_of(10, 9, 9, 8));
  EXPECT_EQ(t.ip_map().find(IpAddress::v4_of(10, 0, 0, 2)), nullptr);
  EXPECT_NE(t.ip_map().find(*parse_ip("2001:db8::1")), nullptr);
  EXPECT_EQ(t.ip_map().size(), 2u);
}

TEST(TableTextTest, ManyEntriesRoundTrip) {
  MappingTable t(seed_of(3));
  // Identifiers start at 1 and values at 0, so v"99999 belongs to N100000. The quote in each value
  // makes every row go through doubling and back.
  for (int i = 0; i < 100000; ++i) t.append_entry("num:N", "N" + std::to_string(i + 1), "v\"" + std::to_string(i));
  const auto parsed = parse(write_table_text(t));
  ASSERT_EQ(parsed.table.entries().size(), 100000u);
  EXPECT_EQ(entries_of(parsed.table), entries_of(t));
  EXPECT_EQ(parsed.table.find_group("num:N")->next_number, 100001u);
  EXPECT_EQ(parsed.table.find_group("num:N")->by_value.find("v\"99999"), "N100000");
}

TEST(TableTextTest, SpreadsheetSavedTablesReadLikeTheirUtf8Form) {
  const std::string utf8 = "identifiant;valeur_originale\r\nCLIENT_1;Hélène «Œuvre»\r\nVILLE;Besançon\r\n";
  // UTF-16 little-endian with its mark, tab-separated, as saved as "Unicode text".
  std::string utf16 = "\xFF\xFE";
  for (char16_t c :
       std::u16string_view(u"identifiant\tvaleur_originale\r\nCLIENT_1\tHélène «Œuvre»\r\nVILLE\tBesançon\r\n")) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  // The byte \x8C is Œ in Windows-1252 but a control character in Latin-1, so it tells the two
  // encodings apart.
  const std::string cp1252 =
      "identifiant;valeur_originale\r\nCLIENT_1;H\xE9l\xE8ne \xAB\x8Cuvre\xBB\r\nVILLE;Besan\xE7on\r\n";

  // Neither source has a type column, so the kinds come from the identifiers.
  const std::vector<TableEntry> expected = {{"num:CLIENT_", "CLIENT_1", "Hélène «Œuvre»"},
                                            {"mot", "VILLE", "Besançon"}};
  EXPECT_EQ(entries_of(parse(utf8).table), expected);
  // The parser takes UTF-8, so these bytes are decoded first. The tab in one and the semicolon in
  // the other must lead to the same entries.
  for (const std::string& bytes : {utf16, cp1252}) {
    const auto decoded = text::decode_text(bytes);
    EXPECT_EQ(entries_of(parse(decoded.text).table), expected) << static_cast<int>(decoded.encoding);
  }
}

}  // namespace
}  // namespace velisk
