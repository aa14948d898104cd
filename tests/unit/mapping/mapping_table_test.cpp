/*
 * Checks the in-memory mapping table: an ordered list of entries beside per-kind groups, address
 * maps, reserved tokens and IPv4 permutations, with one seed for the table. Each part is filled by
 * its own call, so recording a value in a group's index does not add an entry. Across the parts
 * two rules are tested: the first replacement stored under a key stays, and a copied table changes
 * apart from its source.
 */
#include <gtest/gtest.h>

#include "core/mapping/lookup_keys.h"
#include "core/mapping/mapping_table.h"

namespace velisk {
namespace {

// Each byte is b, so two seeds are equal exactly when their arguments are.
Seed seed_of(std::uint8_t b) {
  Seed s;
  s.fill(b);
  return s;
}

TEST(MappingTableTest, NewTableIsEmptyAndKeepsItsSeed) {
  const MappingTable t(seed_of(7));
  EXPECT_EQ(t.seed(), seed_of(7));
  EXPECT_TRUE(t.entries().empty());
  EXPECT_EQ(t.group_count(), 0u);
  // find_group only looks and gives null for an unknown kind; group, used below, hands back a
  // group ready for use.
  EXPECT_EQ(t.find_group("mot"), nullptr);
  EXPECT_EQ(t.mac_map().size(), 0u);
  EXPECT_EQ(t.ip_map().size(), 0u);
  const auto info = table_info(t);
  EXPECT_EQ(info.count, 0u);
  EXPECT_TRUE(info.groups.empty());
  EXPECT_EQ(info.ignored, 0u);
}

TEST(MappingTableTest, FirstRecordedReplacementKeepsItsKey) {
  MappingTable t(seed_of(1));
  TableGroup& g = t.group("num:Client");
  EXPECT_EQ(g.next_number, 0u);
  for (const auto& k : lookup_keys("Jean Dupont")) g.by_value.insert(k, "Client 1");
  // Both spellings share the key 0x01 plus "jean dupont". The first loop gave it Client 1, so here
  // that insert is refused, while the exact key "JEAN  dupont" is new and takes Client 2.
  for (const auto& k : lookup_keys("JEAN  dupont")) g.by_value.insert(k, "Client 2");
  EXPECT_EQ(g.by_value.find("Jean Dupont"), "Client 1");
  EXPECT_EQ(g.by_value.find("JEAN  dupont"), "Client 2");
  EXPECT_EQ(g.by_value.find("\x01"
                            "jean dupont"),
            "Client 1");
  EXPECT_FALSE(g.by_value.insert("Jean Dupont", "Client 3"));
  EXPECT_EQ(g.by_value.find("Jean Dupont"), "Client 1");
  EXPECT_EQ(g.by_value.find("jean"), std::nullopt);
  EXPECT_TRUE(g.used.insert("Client 1"));
  EXPECT_FALSE(g.used.insert("Client 1"));
  EXPECT_TRUE(g.used.contains("Client 1"));
  EXPECT_FALSE(g.used.contains("Client 2"));
  // The same object comes back, so the reference g has stayed good through the inserts.
  EXPECT_EQ(&t.group("num:Client"), &g);
}

TEST(MappingTableTest, IndexesHoldManyKeys) {
  MappingTable t(seed_of(2));
  TableGroup& g = t.group("rand:chiffres");
  for (int i = 0; i < 50000; ++i) ASSERT_TRUE(g.by_value.insert("v" + std::to_string(i), std::to_string(i)));
  for (int i = 0; i < 50000; ++i) ASSERT_EQ(g.by_value.find("v" + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(g.by_value.size(), 50000u);
  EXPECT_FALSE(g.by_value.find("v50000"));
  // The empty string is a key like others and must not be taken for a free slot.
  EXPECT_TRUE(g.by_value.insert("", "empty key"));
  EXPECT_EQ(g.by_value.find(""), "empty key");
}

TEST(MappingTableTest, ReservedTokensArePerKind) {
  MappingTable t(seed_of(3));
  t.add_reserved_token("num:A", "A 1");
  EXPECT_TRUE(t.is_reserved_token("num:A", "A 1"));
  EXPECT_FALSE(t.is_reserved_token("num:B", "A 1"));
  EXPECT_FALSE(t.is_reserved_token("num:A", "A 2"));
}

TEST(MappingTableTest, EntriesKeepTheirOrderAndKinds) {
  MappingTable t(seed_of(4));
  t.append_entry("num:A", "A 1", "x");
  t.append_entry({"mot", "W", "word"});
  t.append_entry("num:A", "A 2", "");
  ASSERT_EQ(t.entries().size(), 3u);
  EXPECT_EQ(t.entries()[1], (TableEntryView{"mot", "W", "word"}));
  EXPECT_EQ(t.entries()[2].original, "");
  // num:A comes first with 2 although mot stands between its entries: groups follow first
  // appearance, not adjacency.
  EXPECT_EQ(table_groups(t.entries()), (TableGroups{{"num:A", 2}, {"mot", 1}}));
  std::vector<std::string> kinds;
  for (const auto e : t.entries()) kinds.emplace_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"num:A", "mot", "num:A"}));
}

TEST(MappingTableTest, TableGroupsOfAListCountInOrderOfFirstAppearance) {
  const std::vector<TableEntry> entries = {{"num:A", "1", "a"},
                                           {"mot", "2", "b"},
                                           {"num:A", "3", "c"},
                                           {"mac", "4", "d"}};
  EXPECT_EQ(table_groups(entries), (TableGroups{{"num:A", 2}, {"mot", 1}, {"mac", 1}}));
}

TEST(MappingTableTest, ACopySharesNothingWithItsSource) {
  MappingTable a(seed_of(5));
  a.append_entry("num:A", "A 1", "x");
  a.group("num:A").by_value.insert("x", "A 1");
  a.group("num:A").next_number = 2;
  a.mac_map().insert(MacBytes{1, 2, 3, 4, 5, 6}, MacBytes{2, 2, 2, 2, 2, 2});
  a.ip_map().insert(IpAddress::v4_of(10, 0, 0, 1), IpAddress::v4_of(11, 0, 0, 1));
  MappingTable::OctetTable perm{};
  perm[1] = 9;
  a.store_ip4_permutation(0x01020304, perm);

  // From here b changes first and a after it, so sharing in either direction would show.
  MappingTable b = a;
  b.append_entry("num:A", "A 2", "y");
  b.group("num:A").by_value.insert("y", "A 2");
  b.group("num:A").next_number = 3;
  b.group("mot").by_value.insert("w", "W");
  b.mac_map().insert(MacBytes{9, 9, 9, 9, 9, 9}, MacBytes{2, 3, 3, 3, 3, 3});
  b.add_reserved_token("num:A", "A 7");

  EXPECT_EQ(a.entries().size(), 1u);
  EXPECT_FALSE(a.group("num:A").by_value.find("y"));
  EXPECT_EQ(a.group("num:A").next_number, 2u);
  // Asked through find_group, because group would create the very kind whose absence is tested.
  EXPECT_EQ(a.find_group("mot"), nullptr);
  EXPECT_EQ(a.mac_map().size(), 1u);
  EXPECT_FALSE(a.is_reserved_token("num:A", "A 7"));

  a.append_entry("mac", "M", "m");
  a.ip_map().insert(IpAddress::v4_of(10, 0, 0, 2), IpAddress::v4_of(11, 0, 0, 2));
  // Both lists now hold two entries, so the size alone could not tell them apart; the second
  // replacement does.
  EXPECT_EQ(b.entries().size(), 2u);
  EXPECT_EQ(b.entries()[1].replacement, "A 2");
  EXPECT_EQ(b.ip_map().size(), 1u);
  EXPECT_EQ(b.group("num:A").by_value.find("x"), "A 1");
  ASSERT_NE(b.find_ip4_permutation(0x01020304), nullptr);
  EXPECT_EQ((*b.find_ip4_permutation(0x01020304))[1], 9);
  EXPECT_EQ(b.seed(), a.seed());
}

}  // namespace
}  // namespace velisk
