#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/engine/issuer.h"
#include "core/engine/numbering.h"
#include "core/engine/replace_value.h"
#include "core/mapping/table_text.h"

namespace velisk::engine {
namespace {

Seed test_seed() {
  Seed s;
  s.fill(3);
  return s;
}

// Numbers the values in order with one text and start, keyed by the value itself.
std::vector<std::string> number_all(MappingTable& t, std::string_view text, std::uint64_t start,
                                    const std::vector<std::string>& values) {
  std::vector<std::string> tokens;
  for (const auto& v : values) tokens.push_back(next_numbered_replacement(t, text, start, v, v));
  return tokens;
}

using Tokens = std::vector<std::string>;

TEST(NumberingTest, ColumnsWithOneTextShareTheCounterAndTheIndex) {
  MappingTable t(test_seed());
  EXPECT_EQ(number_all(t, "CLIENT_", 1, {"alice", "bob"}), (Tokens{"CLIENT_1", "CLIENT_2"}));
  EXPECT_EQ(number_all(t, "CLIENT_", 1, {"carol", "alice"}), (Tokens{"CLIENT_3", "CLIENT_1"}));
  // Another text is another kind with its own counter: one more token, one more entry.
  EXPECT_EQ(number_all(t, "NOM_", 1, {"alice"}), (Tokens{"NOM_1"}));

  ASSERT_EQ(t.entries().size(), 4u);
  EXPECT_EQ(t.entries()[2].to_entry(), (TableEntry{"num:CLIENT_", "CLIENT_3", "carol"}));
  EXPECT_EQ(t.entries()[3].to_entry(), (TableEntry{"num:NOM_", "NOM_1", "alice"}));
  EXPECT_EQ(t.find_group("num:CLIENT_")->next_number, 4u);
}

TEST(NumberingTest, StartRaisesTheCounterButNeverLowersIt) {
  struct Case {
    std::uint64_t counter;  // numbers already issued: 1 to counter - 1 (0: new kind)
    std::uint64_t start;
    const char* token;
  };
  const Case cases[] = {{0, 5, "ID5"}, {0, 0, "ID0"}, {8, 1, "ID8"}, {8, 10, "ID10"}, {8, 8, "ID8"}};
  for (const auto& c : cases) {
    MappingTable t(test_seed());
    if (c.counter > 0) next_numbered_replacement(t, "ID", c.counter - 1, "before", "before");
    EXPECT_EQ(next_numbered_replacement(t, "ID", c.start, "value", "value"), c.token) << c.counter << " " << c.start;
  }
}

TEST(NumberingTest, SeenValueKeepsItsTokenAndTheCounter) {
  MappingTable t(test_seed());
  EXPECT_EQ(number_all(t, "C", 1, {"x", "y", "x", "x"}), (Tokens{"C1", "C2", "C1", "C1"}));
  EXPECT_EQ(t.entries().size(), 2u);
  EXPECT_EQ(t.find_group("num:C")->next_number, 3u);
}

TEST(NumberingTest, TokensOfTheInputAreSkipped) {
  MappingTable t(test_seed());
  const std::vector<std::string> column = {"alice", "bob", "CLIENT_2"};
  for (const auto& v : column) reserve_existing_tokens(t, "CLIENT_", v);
  // The cell CLIENT_2 itself is numbered like any other value.
  EXPECT_EQ(number_all(t, "CLIENT_", 1, column), (Tokens{"CLIENT_1", "CLIENT_3", "CLIENT_4"}));
}

TEST(NumberingTest, OnlyTheTextFollowedByDigitsIsReserved) {
  struct Case {
    const char* value;
    bool reserved;
  };
  const Case cases[] = {
      {"CLIENT_4", true},   {"CLIENT_007", true}, {"CLIENT_", false},   {"client_4", false}, {"CLIENT_4b", false},
      {"CLIENT_ 4", false}, {"CLIENT_-4", false}, {"XCLIENT_4", false}, {"CLIENT", false},   {"", false},
  };
  for (const auto& c : cases) {
    MappingTable t(test_seed());
    reserve_existing_tokens(t, "CLIENT_", c.value);
    EXPECT_EQ(t.is_reserved_token("num:CLIENT_", c.value), c.reserved) << c.value;
  }
  // Whole strings: CLIENT_007 leaves CLIENT_7 free.
  MappingTable t(test_seed());
  reserve_existing_tokens(t, "CLIENT_", "CLIENT_007");
  EXPECT_EQ(next_numbered_replacement(t, "CLIENT_", 7, "v", "v"), "CLIENT_7");
}

TEST(NumberingTest, EmptyTextNumbersAndSkipsNumbersOfTheInput) {
  MappingTable t(test_seed());
  const std::vector<std::string> column = {"a", "2", "b", "-3", ""};
  for (const auto& v : column) reserve_existing_tokens(t, "", v);
  EXPECT_EQ(number_all(t, "", 1, column), (Tokens{"1", "3", "4", "5", "6"}));
  EXPECT_EQ(t.entries()[0].kind, "num:");
}

TEST(NumberingTest, EveryLookupKeyOfTheOriginalFindsTheFirstToken) {
  MappingTable t(test_seed());
  // Numbered once under its own form, found again under its collapsed form.
  EXPECT_EQ(next_numbered_replacement(t, "N", 1, "Jean  DUPONT", "Jean  DUPONT"), "N1");
  EXPECT_EQ(next_numbered_replacement(t, "N", 1, "\x01jean dupont", "jean dupont"), "N1");
  // And under its address key when the value is one address.
  EXPECT_EQ(next_numbered_replacement(t, "N", 1, "00:11:22:33:44:55", "00:11:22:33:44:55"), "N2");
  EXPECT_EQ(next_numbered_replacement(t, "N", 1, "mac:00:11:22:33:44:55", "00-11-22-33-44-55"), "N2");
  // A key that already has a token keeps it when another value indexes its forms.
  EXPECT_EQ(next_numbered_replacement(t, "N", 1, "jean dupont", "jean dupont"), "N3");
  EXPECT_EQ(next_numbered_replacement(t, "N", 1, "\x01jean dupont", "x"), "N1");
  EXPECT_EQ(t.entries().size(), 3u);
}

// A value whose key alone was hashed ahead, its other forms left to a new
// token, gets what the value's own keys give, and leaves the table alike.
TEST(NumberingTest, AKeyHashedAheadNumbersAsTheValueKeysDo) {
  const std::vector<std::string> values = {"Jean  DUPONT",      "jean dupont",
                                           "Jean  DUPONT",      "00:11:22:33:44:55",
                                           "00-11-22-33-44-55", "10.0.0.1",
                                           " 10.0.0.1",         "N7",
                                           "\x01jean dupont",   "",
                                           "Zo\xc3\xab",        "ZO\xc3\x8b"};
  for (const bool normalize : {false, true}) {
    SCOPED_TRACE(normalize);
    MappingTable by_value(test_seed()), by_key(test_seed());
    reserve_existing_tokens(by_value, "N", "N2");
    reserve_existing_tokens(by_key, "N", "N2");
    TableGroup& group = by_key.group(numbering_kind("N"));
    NextToken ahead;
    for (const std::string& v : values) {
      SCOPED_TRACE(v);
      const ValueKeys keys(v, normalize);
      std::string appended = "<";
      append_numbered_replacement(appended, by_key, group, numbering_kind("N"), "N", 1,
                                  mapping::hashed_key(by_key.hash_key(), keys.key()), v, &ahead);
      EXPECT_EQ(appended, "<" + next_numbered_replacement(by_value, "N", 1, keys));
    }
    std::vector<TableEntry> a, b;
    for (const TableEntryView e : by_value.entries()) a.push_back(e.to_entry());
    for (const TableEntryView e : by_key.entries()) b.push_back(e.to_entry());
    EXPECT_EQ(a, b);
    // Every form was indexed alike: the collapsed form finds the same token.
    EXPECT_EQ(next_numbered_replacement(by_value, "N", 1, "\x01zo\xc3\xab", "x"),
              next_numbered_replacement(by_key, "N", 1, "\x01zo\xc3\xab", "x"));
    EXPECT_EQ(next_numbered_replacement(by_value, "N", 1, "new", "new"),
              next_numbered_replacement(by_key, "N", 1, "new", "new"));
  }
}

// The table's issuer keeps the groups of the texts it numbered, more texts
// than it keeps included; it answers column values as replace_value does and
// leaves the table alike, every form indexed.
TEST(NumberingTest, TheTablesIssuerNumbersColumnValuesAsReplaceValueDoes) {
  std::vector<config::Mode> modes;
  for (int i = 0; i < 10; ++i) modes.push_back(config::ModeNumbering{"N" + std::to_string(i) + "_", 1});
  const std::vector<std::string> values = {
      "Jean  DUPONT", "jean dupont", "00:11:22:33:44:55", "00-11-22-33-44-55", " 10.0.0.1", "N0_2", "", "Zo\xc3\xab"};
  for (const bool normalize : {false, true}) {
    SCOPED_TRACE(normalize);
    MappingTable by_replace(test_seed()), by_issuer(test_seed());
    reserve_existing_tokens(by_replace, "N0_", "N0_2");
    reserve_existing_tokens(by_issuer, "N0_", "N0_2");
    TableIssuer issuer(by_issuer);
    // Every text in turn, then back to the first ones, so that kept groups are given up and found again.
    for (int round = 0; round < 2; ++round)
      for (std::size_t m = 0; m < modes.size(); ++m)
        for (std::size_t v = m % 3; v < values.size(); v += 1 + round) {
          SCOPED_TRACE(values[v]);
          EXPECT_EQ(issuer.value(modes[m], values[v], normalize),
                    replace_value(modes[m], values[v], by_replace, normalize));
        }
    std::vector<TableEntry> a, b;
    for (const TableEntryView e : by_replace.entries()) a.push_back(e.to_entry());
    for (const TableEntryView e : by_issuer.entries()) b.push_back(e.to_entry());
    EXPECT_EQ(a, b);
    for (const std::string_view form : {"\x01jean dupont", "mac:00:11:22:33:44:55", "ip:10.0.0.1", "new"})
      EXPECT_EQ(next_numbered_replacement(by_replace, "N0_", 1, form, "x"),
                next_numbered_replacement(by_issuer, "N0_", 1, form, "x"));
  }
}

TEST(NumberingTest, PastTheLargestNumberTheCounterGoesOnFromStartWithoutWrapping) {
  const std::string top = "CLIENT_" + std::to_string(std::numeric_limits<std::uint64_t>::max());
  const std::string below_top = "CLIENT_" + std::to_string(std::numeric_limits<std::uint64_t>::max() - 1);
  struct Case {
    std::string rows;  // identifiers of a saved two-column table
    std::uint64_t start;
    Tokens tokens;  // what three new values get, in order
  };
  const Case cases[] = {
      {top, 1, {"CLIENT_1", "CLIENT_2", "CLIENT_3"}},
      {top + "\nCLIENT_1\nCLIENT_3", 1, {"CLIENT_4", "CLIENT_5", "CLIENT_6"}},
      {top, 7, {"CLIENT_7", "CLIENT_8", "CLIENT_9"}},
      {below_top, 1, {top, "CLIENT_1", "CLIENT_2"}},
      {below_top + "\nCLIENT_1", 1, {top, "CLIENT_2", "CLIENT_3"}},
      // No number from start up is free: the lowest free one rather than a used one.
      {top, std::numeric_limits<std::uint64_t>::max(), {"CLIENT_0", "CLIENT_1", "CLIENT_2"}},
  };
  for (const auto& c : cases) {
    std::string text = "id;valeur\n";
    int row = 0;
    for (std::size_t from = 0; from <= c.rows.size();) {
      const std::size_t end = std::min(c.rows.find('\n', from), c.rows.size());
      text += c.rows.substr(from, end - from) + ";saved" + std::to_string(++row) + "\n";
      from = end + 1;
    }
    auto parsed = parse_table_text(text, test_seed());
    ASSERT_TRUE(parsed) << text;
    MappingTable& t = parsed->table;
    Tokens tokens;
    for (const char* value : {"a", "b", "c"}) {
      // What the fixed-width writer foresees is what is issued.
      const std::string foreseen = peek_numbered_token(t, "CLIENT_", c.start);
      tokens.push_back(next_numbered_replacement(t, "CLIENT_", c.start, value, value));
      EXPECT_EQ(foreseen, tokens.back()) << c.rows << " " << value;
    }
    EXPECT_EQ(tokens, c.tokens) << c.rows << " from " << c.start;
  }
}

// Each new value tries the numbers after the one before it, once the
// counter has wrapped past 2^64 - 1 as before: numbering stays linear.
TEST(NumberingTest, PastTheWrapEachNewValueTriesFewNumbers) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t start;
    std::vector<std::string> reserved;
    std::vector<std::string> first;  // the first tokens issued
  };
  const Case cases[] = {
      {kTop - 1, {}, {"ID" + std::to_string(kTop - 1), "ID" + std::to_string(kTop), "ID0", "ID1", "ID2"}},
      {kTop, {}, {"ID" + std::to_string(kTop), "ID0", "ID1"}},
      {kTop - 2,
       {"ID1"},
       {"ID" + std::to_string(kTop - 2), "ID" + std::to_string(kTop - 1), "ID" + std::to_string(kTop), "ID0", "ID2",
        "ID3"}},
      {1, {}, {"ID1", "ID2", "ID3"}},
  };
  constexpr std::size_t kValues = 3000;
  for (const Case& c : cases) {
    MappingTable t(test_seed());
    for (const std::string& r : c.reserved) reserve_existing_tokens(t, "ID", r);
    const std::uint64_t before = numbers_tried_on_thread();
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < kValues; ++i) {
      const std::string v = "v" + std::to_string(i);
      const std::string foreseen = peek_numbered_token(t, "ID", c.start);
      tokens.push_back(next_numbered_replacement(t, "ID", c.start, v, v));
      ASSERT_EQ(foreseen, tokens.back()) << c.start << " " << i;
    }
    const std::uint64_t tried = numbers_tried_on_thread() - before;
    EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.begin() + c.first.size()), c.first) << c.start;
    EXPECT_LE(tried, kValues + 4 * c.reserved.size() + 4) << c.start;
    std::sort(tokens.begin(), tokens.end());
    EXPECT_EQ(std::adjacent_find(tokens.begin(), tokens.end()), tokens.end()) << c.start;
  }
}

// A saved number raises the counter to its successor; the largest number has
// none and leaves the counter to the other rows, while its row is read as any.
TEST(NumberingTest, ASavedNumberWithoutSuccessorLeavesTheCounterToTheOtherRows) {
  const std::string top = std::to_string(std::numeric_limits<std::uint64_t>::max());
  const std::string below_top = std::to_string(std::numeric_limits<std::uint64_t>::max() - 1);
  struct Case {
    std::vector<std::string> rows;  // identifiers of kind num:N, each with its own original
    std::uint64_t counter;          // next_number once the table is read
    Tokens tokens;                  // what two new values get, from start 1
  };
  const Case cases[] = {
      {{"N" + top, "N3"}, 4, {"N4", "N5"}},
      {{"N3", "N" + top}, 4, {"N4", "N5"}},
      {{"N" + top}, 0, {"N1", "N2"}},
      {{"N" + below_top}, std::numeric_limits<std::uint64_t>::max(), {"N" + top, "N1"}},
      {{"N" + below_top, "N3"}, std::numeric_limits<std::uint64_t>::max(), {"N" + top, "N1"}},
      // Leading zeros spell the same number; written whole, the token differs.
      {{"N007"}, 8, {"N8", "N9"}},
      {{"N000" + top, "N3"}, 4, {"N4", "N5"}},
      {{"N000" + below_top}, std::numeric_limits<std::uint64_t>::max(), {"N" + top, "N1"}},
      // Too big to read at all.
      {{"N18446744073709551616", "N3"}, 4, {"N4", "N5"}},
      {{"N" + top + "0", "N3"}, 4, {"N4", "N5"}},
  };
  for (const Case& c : cases) {
    std::string text = "identifiant;valeur_originale;type\n";
    for (std::size_t i = 0; i < c.rows.size(); ++i) text += c.rows[i] + ";saved" + std::to_string(i) + ";num:N\n";
    auto parsed = parse_table_text(text, test_seed());
    ASSERT_TRUE(parsed) << text;
    MappingTable& t = parsed->table;
    const TableGroup* group = t.find_group("num:N");
    ASSERT_NE(group, nullptr) << text;
    EXPECT_EQ(group->next_number, c.counter) << text;
    // Every row is an entry, found again under its original, its token taken.
    ASSERT_EQ(t.entries().size(), c.rows.size()) << text;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(group->by_value.find("saved" + std::to_string(i)), c.rows[i]) << text;
      EXPECT_TRUE(group->used.contains(c.rows[i])) << text;
      EXPECT_EQ(next_numbered_replacement(t, "N", 1, "saved" + std::to_string(i), "saved"), c.rows[i]) << text;
    }
    EXPECT_EQ(number_all(t, "N", 1, {"new a", "new b"}), c.tokens) << text;
  }
}

}  // namespace
}  // namespace velisk::engine
