/*
 * Table-driven checks of the hardware and IP address readers and of the formatters that turn their
 * results back into text. Most tests parse a text, then format the value and compare the two, so a
 * parse fault and a format fault can show up in the same line; the style tests feed fixed bytes to
 * the formatter alone. Refusal is an empty optional, and each value is read only after that has
 * been tested, except where the input is known to be well formed.
 */
#include <gtest/gtest.h>

#include "core/addresses/address.h"

namespace velisk {
namespace {

TEST(ParseMacTest, StyleCaseAndDigitCount) {
  struct Case {
    const char* text;
    bool ok;
    AddressStyle style;
    bool upper;
  };
  // `upper` means that no lower-case letter was met, so texts made of digits alone report true and
  // the single `a` in `Aa:BB` makes it false. Where separators are mixed, the style is that of the
  // one the text begins with, here a colon.
  const Case cases[] = {
      {"00-11-22-33-44-55", true, AddressStyle::Dash, true},
      {"0011.2233.4455", true, AddressStyle::Dotted, true},
      {"001122334455", true, AddressStyle::Bare, true},
      {"aa:bb:cc:dd:ee:ff", true, AddressStyle::Colon, false},
      {"AA:BB:CC:DD:EE:FF", true, AddressStyle::Colon, true},
      {"00:11:22:33:44:55", true, AddressStyle::Colon, true},
      {"00:11-22.33 44:55", true, AddressStyle::Colon, true},  // separators are free
      {"Aa:BB:CC:DD:EE:FF", true, AddressStyle::Colon, false},
      {"00112233445", false, {}, {}},          // 11 digits
      {"0011223344556", false, {}, {}},        // 13 digits
      {"00112233445\xC3\xA9", false, {}, {}},  // a non-ASCII character
      {"", false, {}, {}},
  };
  for (const auto& c : cases) {
    const auto hw = parse_mac(c.text);
    ASSERT_EQ(hw.has_value(), c.ok) << c.text;
    if (!hw) continue;
    EXPECT_EQ(hw->style, c.style) << c.text;
    EXPECT_EQ(hw->upper, c.upper) << c.text;
    EXPECT_EQ(hw->bytes().size(), 6u);
  }
  // The input style does not carry over: dotted lower-case text comes out in the colon upper-case
  // form asked for.
  const auto hw = parse_mac("0a1b.2c3d.4e5f");
  ASSERT_TRUE(hw);
  EXPECT_EQ(format_hardware_address(hw->bytes(), true, AddressStyle::Colon), "0A:1B:2C:3D:4E:5F");
}

TEST(ParseMacTest, Eui64TakesSixteenDigits) {
  const auto hw = parse_eui64("0a:1b:2c:3d:4e:5f:60:71");
  ASSERT_TRUE(hw);
  EXPECT_EQ(hw->bytes().size(), 8u);
  EXPECT_EQ(format_hardware_address(hw->bytes(), false, AddressStyle::Dotted), "0a1b.2c3d.4e5f.6071");
  // The two readers do not accept each other's length: 12 digits are too few here, and 16 are too
  // many for parse_mac below.
  EXPECT_FALSE(parse_eui64("0a:1b:2c:3d:4e:5f"));
  EXPECT_FALSE(parse_mac("0a:1b:2c:3d:4e:5f:60:71"));
}

TEST(FormatHardwareAddressTest, Styles) {
  // Only the last byte has letters in hex, so it alone shows the effect of the case flag.
  const std::uint8_t b[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0xAB};
  EXPECT_EQ(format_hardware_address(b, false, AddressStyle::Dotted), "0011.2233.44ab");
  EXPECT_EQ(format_hardware_address(b, true, AddressStyle::Dash), "00-11-22-33-44-AB");
  EXPECT_EQ(format_hardware_address(b, false, AddressStyle::Bare), "0011223344ab");
  EXPECT_EQ(format_hardware_address(b, false, AddressStyle::Colon), "00:11:22:33:44:ab");
}

TEST(ParseIpTest, AcceptedAndRefusedForms) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: refused
  };
  const Case cases[] = {
      {"192.168.1.254", "192.168.1.254"},
      {"010.001.002.003", "10.1.2.3"},
      {"0.0.0.0", "0.0.0.0"},
      {"256.1.1.1", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1.2.3.0004", nullptr},
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
      {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
      {"1:0:0:2:2:0:0:3", "1::2:2:0:0:3"},
      {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
      {"::FFFF:a00:1", "::ffff:10.0.0.1"},
      {"::10.1.2.3", "::a01:203"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"0000:0000:0000:0000:0000:0000:0000:0001", "::1"},
      {"::ffff:01.2.3.4", nullptr},  // no leading zero in the dotted tail
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"1:2:3:4:5:6:7:8::", nullptr},
      {"1::2::3", nullptr},
      {":::", nullptr},
      {":1::", nullptr},
      {"1:", nullptr},
      {"12345::", nullptr},
      {"fe80::1%eth0", nullptr},
      {"[::1]", nullptr},
      {"::1/128", nullptr},
      {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
      {"1.2.3.4::", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto ip = parse_ip(c.text);
    ASSERT_EQ(ip.has_value(), c.canonical != nullptr) << c.text;
    if (ip) {
      EXPECT_EQ(format_ip(*ip), c.canonical) << c.text;
    }
  }
}

TEST(FormatIpTest, UpperCaseIsWholeText) {
  EXPECT_EQ(format_ip(*parse_ip("2001:db8:0:0:1:0:0:1"), true), "2001:DB8::1:0:0:1");
  EXPECT_EQ(format_ip(*parse_ip("::ffff:1.2.3.4"), true), "::FFFF:1.2.3.4");
  EXPECT_EQ(format_ip(IpAddress::v4_of(10, 0, 0, 255), true), "10.0.0.255");
  EXPECT_EQ(format_ip(*parse_ip("abcd::"), false), "abcd::");
}

}  // namespace
}  // namespace velisk
