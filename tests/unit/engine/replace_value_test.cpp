#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/engine/replace_value.h"
#include "core/mapping/lookup_keys.h"

namespace velisk::engine {
namespace {

using config::Charset;
using config::Mode;

// The seed of the pseudonym fixtures: bytes 00 01 … 1f.
Seed fixture_seed() {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  return s;
}

std::vector<std::string> replace_all(MappingTable& t, const Mode& mode, bool normalize,
                                     const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) out.push_back(replace_value(mode, v, t, normalize).value_or("<none>"));
  return out;
}

using Texts = std::vector<std::string>;

TEST(ReplaceValueTest, NumberingFindsVariantsOnlyUnderNormalize) {
  const Texts values = {"Jean Dupont", "Jean  Dupont", "JEAN DUPONT", " jean dupont\t"};
  const Mode mode = config::ModeNumbering{"N", 1};
  MappingTable on(fixture_seed()), off(fixture_seed());
  EXPECT_EQ(replace_all(on, mode, true, values), (Texts{"N1", "N1", "N1", "N1"}));
  EXPECT_EQ(replace_all(off, mode, false, values), (Texts{"N1", "N2", "N3", "N4"}));
  // Numbered without normalize first, found again with it.
  EXPECT_EQ(replace_all(off, mode, true, {"jean   DUPONT"}), (Texts{"N1"}));
}

TEST(ReplaceValueTest, NumberingGivesOneTokenToOneAddressInAnyStyle) {
  MappingTable t(fixture_seed());
  EXPECT_EQ(replace_all(t, config::ModeNumbering{"MAC_", 1}, false,
                        {"00:11:22:33:44:55", "00-11-22-33-44-55", "001122334455", "10.0.0.1", " 010.0.0.1 "}),
            (Texts{"MAC_1", "MAC_1", "MAC_1", "MAC_2", "MAC_2"}));
  EXPECT_EQ(t.entries().size(), 2u);
}

TEST(ReplaceValueTest, AddressModesKeepTheStyleAndTheTextAround) {
  struct Case {
    bool mac;  // fakeMac, else fakeIp
    const char* value;
    const char* replaced;  // nullptr: none
  };
  const Case cases[] = {
      {true, "00:11:22:33:44:55", "2E:71:E6:55:06:7A"},
      {true, "001122334455", "2E71E655067A"},
      {true, "aabbccddeeff", "e67e23acfe9c"},
      {true, "0011.2233.4455", "2E71.E655.067A"},
      {true, "n/a", nullptr},
      {true, "0011223344", nullptr},
      {true, "00:11:22:33:44:55 / aa-bb-cc-dd-ee-ff", "2E:71:E6:55:06:7A / e6-7e-23-ac-fe-9c"},
      {true, "00:11:22:33:44:55:66:77", "26:BD:16:D1:18:51:8E:11"},
      {true, "00:00:00:00:00:00", "00:00:00:00:00:00"},
      {true, "10.1.2.3", nullptr},
      {false, "host-10.1.2.3", "host-97.92.55.77"},
      {false, "gw 192.168.1.10, dns 192.168.1.20", "gw 43.73.164.176, dns 43.73.164.10"},
      {false, "2001:DB8::1", "ADE9:4F9F:E079:A694:72:AA02:41FF:829A"},
      {false, "127.000.000.001", "127.0.0.1"},
      {false, "00:11:22:33:44:55", nullptr},
      {false, "", nullptr},
  };
  for (const auto& c : cases) {
    MappingTable t(fixture_seed());
    const Mode mode = c.mac ? Mode{config::ModeFakeMac{}} : Mode{config::ModeFakeIp{}};
    const auto r = replace_value(mode, c.value, t, false);
    EXPECT_EQ(r, c.replaced ? std::optional<std::string>(c.replaced) : std::nullopt) << c.value;
  }
}

TEST(ReplaceValueTest, RandomDrawsFromItsAlphabetWithTheValuesLength) {
  struct Case {
    Charset charset;
    const char* value;
    std::size_t length;
    const char* alphabet;
  };
  const Case cases[] = {
      {Charset::digits, "4711", 4, "0123456789"},
      {Charset::digits, "", 1, "0123456789"},
      {Charset::letters, "été", 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {Charset::alnum, "Dupont-Durand", 13, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
  };
  for (const auto& c : cases) {
    MappingTable t(fixture_seed());
    const Mode mode = config::ModeRandom{c.charset};
    const std::string r = *replace_value(mode, c.value, t, false);
    EXPECT_EQ(r.size(), c.length) << c.value;
    EXPECT_EQ(r.find_first_not_of(c.alphabet), std::string::npos) << r;
    // The same value again, as in another column of the charset: the same text, no new entry.
    EXPECT_EQ(*replace_value(mode, c.value, t, false), r);
    EXPECT_EQ(t.entries().size(), 1u);
    EXPECT_EQ(t.entries()[0].to_entry(), (TableEntry{std::string(random_kind(c.charset)), r, c.value}));
  }
}

TEST(ReplaceValueTest, RandomNeverGivesTheValueNorAnIssuedText) {
  // Ten one-digit values: ten different digits, none its own value, unless
  // the last is left with its own digit and grows to two after 100 attempts.
  MappingTable t(fixture_seed());
  std::set<std::string> issued;
  for (char d = '0'; d <= '9'; ++d) {
    const std::string r = *replace_value(config::ModeRandom{Charset::digits}, std::string(1, d), t, false);
    EXPECT_NE(r, std::string(1, d));
    EXPECT_TRUE(issued.insert(r).second) << r;
  }
  // An eleventh one-character value finds every digit taken.
  const std::string r = *replace_value(config::ModeRandom{Charset::digits}, "x", t, false);
  EXPECT_EQ(r.size(), 2u);
  EXPECT_TRUE(issued.insert(r).second);
}

TEST(ReplaceValueTest, RandomReadsPastTheFirstOutputBlock) {
  MappingTable t(fixture_seed());
  const std::string value(150, 'v');
  const std::string r = *replace_value(config::ModeRandom{Charset::alnum}, value, t, false);
  ASSERT_EQ(r.size(), 150u);
  // Blocks of 64 bytes: the later ones are new output, not the first again.
  EXPECT_NE(r.substr(64, 64), r.substr(0, 64));
  EXPECT_NE(r.substr(128), r.substr(0, 22));
}

TEST(ReplaceValueTest, RandomUnderNormalizeSharesVariants) {
  MappingTable t(fixture_seed());
  const Mode mode = config::ModeRandom{Charset::letters};
  const auto values = replace_all(t, mode, true, {"Ana  Lopez", "ana lopez"});
  EXPECT_EQ(values[0], values[1]);
  EXPECT_EQ(values[0].size(), 10u);
}

TEST(ReplaceValueTest, ModesWithoutTableEntries) {
  struct Case {
    Mode mode;
    const char* value;
    const char* replaced;  // nullptr: none
  };
  const Case cases[] = {
      {config::ModeMask{"*"}, "blue lagoon", "**** ******"},
      {config::ModeMask{""}, "ab c", "XX X"},
      {config::ModeMask{"ab"}, "xyz", "aaa"},
      {config::ModeMask{"é"},
       "a\tb\xC2\xA0"
       "ç",
       "é\té\xC2\xA0"
       "é"},
      {config::ModeMask{"#"}, "", ""},
      {config::ModeFixed{"[caché]"}, "anything", "[caché]"},
      {config::ModeFixed{"[caché]"}, "", "[caché]"},
      {config::ModeClear{}, "value", ""},
      {config::ModeDelete{}, "value", nullptr},
  };
  MappingTable t(fixture_seed());
  for (const auto& c : cases) {
    const auto r = replace_value(c.mode, c.value, t, true);
    EXPECT_EQ(r, c.replaced ? std::optional<std::string>(c.replaced) : std::nullopt) << c.value;
  }
  EXPECT_TRUE(t.entries().empty());
}

TEST(ReplaceValueTest, NormalizeValueIsTheCollapsedLookupKey) {
  struct Case {
    const char* value;
    const char* key;
  };
  const Case cases[] = {
      {" A  b\tC ",
       "\x01"
       "a b c"},
      {"", "\x01"},
      {" \r\n\v\f", "\x01"},
      {"Jean-Pierre\x1f  O'Neil",
       "\x01"
       "jean-pierre\x1f o'neil"},
      {"\xC2\xA0"
       "Été\xE2\x80\x83ΟΔΟΣ ",
       "\x01"
       "été οδο"
       "\xCF\x83"},  // folded: no final sigma
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_value(c.value, true), c.key) << c.value;
    EXPECT_EQ(normalize_value(c.value, true), lookup_keys(c.value)[1]) << c.value;
    EXPECT_EQ(normalize_value(c.value, false), c.value);
  }
}

TEST(ReplaceValueTest, ModeEquality) {
  struct Case {
    Mode a, b;
    bool equal;
  };
  const Case cases[] = {
      {config::ModeNumbering{"C_", 1}, config::ModeNumbering{"C_", 1}, true},
      {config::ModeNumbering{"C_", 1}, config::ModeNumbering{"C_", 2}, false},
      {config::ModeNumbering{"C_", 1}, config::ModeNumbering{"c_", 1}, false},
      {config::ModeRandom{Charset::digits}, config::ModeRandom{Charset::digits}, true},
      {config::ModeRandom{Charset::digits}, config::ModeRandom{Charset::alnum}, false},
      {config::ModeMask{"*"}, config::ModeMask{"#"}, false},
      {config::ModeFixed{"a"}, config::ModeFixed{"a"}, true},
      {config::ModeFixed{""}, config::ModeClear{}, false},
      {config::ModeFakeMac{}, config::ModeFakeMac{}, true},
      {config::ModeFakeMac{}, config::ModeFakeIp{}, false},
      {config::ModeDelete{}, config::ModeDelete{}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mode_eq(c.a, c.b), c.equal) << c.a.index() << " " << c.b.index();
    EXPECT_EQ(mode_eq(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace velisk::engine
