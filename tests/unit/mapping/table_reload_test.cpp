// A table saved and read back gives the same values the same replacements,
// and new values the replacements the saved table would have given them.
#include <gtest/gtest.h>

#include "core/addresses/address.h"
#include "core/engine/numbering.h"
#include "core/mapping/table_text.h"
#include "core/pseudonyms/network_pseudonyms.h"

namespace velisk {
namespace {

MacBytes mac_of(std::string_view text) {
  const auto hw = parse_mac(text);
  MacBytes b{};
  std::copy_n(hw->storage.begin(), 6, b.begin());
  return b;
}

// Pseudonymises each value the way a run does: numbered names, fake MAC and IP addresses.
std::vector<std::string> replace_all(MappingTable& t, const std::vector<std::string>& names,
                                     const std::vector<std::string>& macs, const std::vector<std::string>& ips) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    for (bool normalize : {false, true}) {
      const engine::ValueKeys keys(name, normalize);
      out.push_back(engine::next_numbered_replacement(t, "CLIENT_", 1, keys));
    }
  }
  for (const auto& mac : macs)
    out.push_back(format_hardware_address(pseudonymize_mac(t, mac_of(mac), mac), true, AddressStyle::Colon));
  for (const auto& ip : ips) out.push_back(format_ip(pseudonymize_ip(t, *parse_ip(ip), ip)));
  return out;
}

TEST(TableReloadTest, ExportThenImportGivesTheSameReplacements) {
  Seed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(0x40 + i);
  MappingTable before(seed);
  const std::vector<std::string> names = {"Jean Dupont", "Marie Curie", "=cmd", "\"quoted\"; name"};
  const std::vector<std::string> macs = {"0a:1b:2c:3d:4e:5f", "00-11-22-33-44-55"};
  const std::vector<std::string> ips = {"192.168.1.10", "2001:db8::7"};
  const auto first = replace_all(before, names, macs, ips);

  Seed other;
  other.fill(0x99);
  auto loaded = parse_table_text(write_table_text(before), other);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->table.seed(), seed);
  EXPECT_EQ(replace_all(loaded->table, names, macs, ips), first);
  EXPECT_EQ(loaded->table.entries().size(), before.entries().size());

  // New values: the next numbers, and the same fake addresses as the saved table gives.
  const std::vector<std::string> new_names = {"Ada Lovelace", "JEAN  DUPONT"};
  const std::vector<std::string> new_macs = {"0a:1b:2c:3d:4e:60"};
  const std::vector<std::string> new_ips = {"192.168.1.11", "10.0.0.1"};
  const auto expected = replace_all(before, new_names, new_macs, new_ips);
  EXPECT_EQ(replace_all(loaded->table, new_names, new_macs, new_ips), expected);
  EXPECT_EQ(expected[0], "CLIENT_5");
}

}  // namespace
}  // namespace velisk
