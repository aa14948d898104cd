/*
 * Pins the exact strings under which a value is looked up, in order: the value as it stands, a
 * 0x01 byte with the collapsed and case-folded form, and an address key if the whole value is a
 * MAC or IP address. The order is part of the contract, as the tests pick keys by index. The steps
 * behind the second and third key, collapse_whitespace and address_key, also run alone over tables
 * of cases.
 */
#include <gtest/gtest.h>

#include "core/mapping/lookup_keys.h"

namespace velisk {
namespace {

using Keys = std::vector<std::string>;

TEST(LookupKeysTest, ValueCollapsedFormAndAddressKey) {
  // The literals are split after \x01 because a hex escape takes in every hex digit behind it:
  // joined, the a of "a b" would turn it into \x1a.
  EXPECT_EQ(lookup_keys(" A  B "), (Keys{" A  B ",
                                         "\x01"
                                         "a b"}));
  // An empty value still has two keys; the second is the bare 0x01 byte, so the two stay distinct.
  EXPECT_EQ(lookup_keys(""), (Keys{"", "\x01"}));
  EXPECT_EQ(lookup_keys("0a-1b-2c-3d-4e-5f"), (Keys{"0a-1b-2c-3d-4e-5f",
                                                    "\x01"
                                                    "0a-1b-2c-3d-4e-5f",
                                                    "mac:0A:1B:2C:3D:4E:5F"}));
  EXPECT_EQ(lookup_keys(" 10.0.0.1 "), (Keys{" 10.0.0.1 ",
                                             "\x01"
                                             "10.0.0.1",
                                             "ip:10.0.0.1"}));
}

TEST(AddressKeyTest, WholeAddressesOnly) {
  struct Case {
    const char* value;
    const char* key;  // nullptr: none
  };
  // Different spellings of one address must meet in one key. Leading zeros count as decimal, 010
  // giving 10 and not the octal 8, while one digit too few, a stray letter or any text around the
  // address gives no key.
  const Case cases[] = {
      {"0a1b2c3d4e5f", "mac:0A:1B:2C:3D:4E:5F"},
      {"0a-1b-2c-3d-4e-5f", "mac:0A:1B:2C:3D:4E:5F"},
      {"0A:1B:2C:3D:4E:5F", "mac:0A:1B:2C:3D:4E:5F"},
      {"0a1b.2c3d.4e5f", "mac:0A:1B:2C:3D:4E:5F"},
      {"0a:1b:2c:3d:4e:5f:60:71", "mac:0A:1B:2C:3D:4E:5F:60:71"},
      {" 10.0.0.1 ", "ip:10.0.0.1"},
      {"\t\xC2\xA0"
       "10.0.0.1\xE3\x80\x80",
       "ip:10.0.0.1"},
      {"2001:DB8:0:0:0:0:0:1", "ip:2001:db8::1"},
      {"::ffff:10.0.0.1", "ip:::ffff:10.0.0.1"},
      {"010.001.002.003", "ip:10.1.2.3"},
      {"host 10.0.0.1", nullptr},
      {"10.0.0.1, 10.0.0.2", nullptr},
      {"0a1b2c3d4e5", nullptr},
      {"0a1b2c3d4e5g", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"fe80::1.", nullptr},
  };
  for (const auto& c : cases) {
    const auto key = address_key(c.value);
    // A mismatch ends the test here, so a key present below means that c.key is not null.
    ASSERT_EQ(key.has_value(), c.key != nullptr) << c.value;
    if (key) {
      EXPECT_EQ(*key, c.key) << c.value;
    }
  }
}

TEST(CollapseWhitespaceTest, CollapsesAndFoldsCase) {
  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"a\tB\xC2\xA0 C", "a b c"},
      {"   ", ""},
      // Folding has no final form: ΟΔΟΣ and Οδος both give οδοσ.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
      {"\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83 \xCF\x83\xCE\xB1"},
      {"Stra\xC3\x9F"
       "e \xE1\xBA\x9E",
       "strasse ss"},                                    // ß and ẞ fold to ss
      {"\xC4\xB0", "i\xCC\x87"},                         // İ gives two characters
      {"\xE2\x80\xA8x\xE1\xA0\x8Ey", "x\xE1\xA0\x8Ey"},  // U+180E is no white space
      {" \xC3\x89T\xC3\x89  ", "\xC3\xA9t\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_whitespace(c.text, true), c.expect) << c.text;
  // The flag governs both steps: with false the tab, the outer spaces and the capitals all stay.
  EXPECT_EQ(collapse_whitespace(" A\tB ", false), " A\tB ");
}

TEST(LookupKeysTest, ValuesDifferingInSpaceOrCaseShareTheSecondKey) {
  // Both values collapse and fold to "jean dupont", while the first key keeps each spelling apart.
  EXPECT_EQ(lookup_keys("Jean  DUPONT")[1], lookup_keys(" jean dupont")[1]);
  EXPECT_NE(lookup_keys("Jean  DUPONT")[0], lookup_keys(" jean dupont")[0]);
  // Case-folded, so that no spelling of a letter sets two values apart:
  // ΟΔΟΣ and Οδος (final sigma), Straße and STRASSE.
  EXPECT_EQ(lookup_keys("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3")[1], lookup_keys("\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x82")[1]);
  EXPECT_EQ(lookup_keys("Stra\xC3\x9F"
                        "e")[1],
            lookup_keys("STRASSE")[1]);
}

}  // namespace
}  // namespace velisk
