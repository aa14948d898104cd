#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/addresses/address_scan.h"

namespace velisk {
namespace {

struct Seen {
  std::size_t start, end;
  AddressKind kind;
  std::string text;  // canonical: format_ip, or upper colon hex
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "[" << s.start << "," << s.end << ") " << static_cast<int>(s.kind) << " " << s.text;
}

std::vector<Seen> scan(std::string_view text, bool hw, bool ip) {
  std::vector<Seen> out;
  for (const auto& s : scan_addresses(text, hw, ip)) {
    std::string canon = s.address.is_hardware()
                            ? format_hardware_address(s.address.hardware.bytes(), true, AddressStyle::Colon)
                            : format_ip(s.address.ip);
    out.push_back({s.start, s.end, s.address.kind, canon});
  }
  return out;
}

constexpr auto M = AddressKind::Mac;
constexpr auto E = AddressKind::Eui64;
constexpr auto V4 = AddressKind::Ipv4;
constexpr auto V6 = AddressKind::Ipv6;

TEST(ScanAddressesTest, EdgeCases) {
  struct Case {
    std::string text;
    bool hw, ip;
    std::vector<Seen> expect;
  };
  const std::vector<Case> cases = {
      {"00:11:22:33:44:55", true, false, {{0, 17, M, "00:11:22:33:44:55"}}},
      {"x00:11:22:33:44:55", true, false, {}},
      {"00:11:22:33:44:55\xC3\xA9", true, false, {}},
      {"_00:11:22:33:44:55_", true, false, {{1, 18, M, "00:11:22:33:44:55"}}},
      {"00:11:22:33:44:55:66", true, false, {}},
      {"00:11:22:33:44:55:66:77", true, false, {{0, 23, E, "00:11:22:33:44:55:66:77"}}},
      {"00:11:22:33:44:55:66:77", false, true, {{0, 23, V6, "0:11:22:33:44:55:66:77"}}},
      {"00:11:22:33:44:55:66:77", true, true, {{0, 23, E, "00:11:22:33:44:55:66:77"}}},
      {"0011.2233.4455", true, false, {{0, 14, M, "00:11:22:33:44:55"}}},
      {"0011.2233.4455.6677", true, false, {{0, 19, E, "00:11:22:33:44:55:66:77"}}},
      {"aa-bb-cc-dd-ee-ff, AA:BB:CC:DD:EE:FF", true, false,
       {{0, 17, M, "AA:BB:CC:DD:EE:FF"}, {19, 36, M, "AA:BB:CC:DD:EE:FF"}}},
      {"001122334455", true, true, {}},  // bare digits are not scanned
      {"192.168.1.254", false, true, {{0, 13, V4, "192.168.1.254"}}},
      {"192.168.1.2540", false, true, {}},
      {"1.2.3.4.5", false, true, {}},
      {"256.1.1.1", false, true, {}},
      {"010.001.002.003", false, true, {{0, 15, V4, "10.1.2.3"}}},
      {"ip=10.0.0.1;", false, true, {{3, 11, V4, "10.0.0.1"}}},
      {"v10.0.0.1", false, true, {}},
      {"10.0.0.1x", false, true, {}},
      {"::ffff:10.0.0.1", false, true, {{0, 15, V6, "::ffff:10.0.0.1"}}},
      {"see fe80::1.", false, true, {{4, 11, V6, "fe80::1"}}},
      {"2001:db8::1x", false, true, {}},
      {"a :: b", false, true, {{2, 4, V6, "::"}}},
      {"g2001:db8::1", false, true, {{6, 12, V6, "db8::1"}}},
      {"2001:DB8::1", false, true, {{0, 11, V6, "2001:db8::1"}}},
      {"at 12:30:45 today", false, true, {}},
      {"[2001:db8::1]:443", false, true, {{1, 12, V6, "2001:db8::1"}}},
      {"1:2:3:4:5:6:7:8:9", false, true, {{2, 17, V6, "2:3:4:5:6:7:8:9"}}},
      {"mac 00-11-22-33-44-55 ip 10.1.2.3 v6 ::1", true, true,
       {{4, 21, M, "00:11:22:33:44:55"}, {25, 33, V4, "10.1.2.3"}, {37, 40, V6, "::1"}}},
      {"10.0.0.1 and 10.0.0.1", true, false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text, c.hw, c.ip), c.expect) << c.text;
}

TEST(ScanAddressesTest, UpperIsSetOnlyForIpv6WithCapitals) {
  auto spans = scan_addresses("2001:DB8::1 2001:db8::2 10.0.0.1", false, true);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_TRUE(spans[0].address.ip_upper);
  EXPECT_FALSE(spans[1].address.ip_upper);
  EXPECT_FALSE(spans[2].address.ip_upper);
}

TEST(ScanAddressesTest, DamagedTextNeverReadsOutOfBounds) {
  const std::string texts[] = {std::string("\xC3"), std::string("\xE2\x82"),
                               std::string("10.0.0.1\xC3"), std::string("\xA9::1"),
                               std::string("00:11:22:33:44:55\xF0\x9F")};
  for (const auto& t : texts) (void)scan_addresses(t, true, true);
  EXPECT_EQ(scan(std::string("\xA9::1"), false, true).size(), 1u);
}

TEST(BareMacTest, TwelveDigitsBetweenBoundaries) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
  };
  const Case cases[] = {
      {"001122334455", {{0, 12}}},
      {"id 0a1b2c3d4e5f, 0A1B2C3D4E5F", {{3, 15}, {17, 29}}},
      {"0011223344556", {}},
      {"x001122334455", {}},
      {"_001122334455", {}},            // '_' is a word character for the boundary
      {"\xC3\xA9" "001122334455", {}},  // so is an accented letter
      {"001122334455:66", {}},          // longer separated sequence
      {"001122334455-", {{0, 12}}},
  };
  for (const auto& c : cases) {
    AddressMatchIterator it{std::string_view(c.text)};
    std::vector<std::pair<std::size_t, std::size_t>> got;
    while (auto m = next_bare_mac_match(it)) got.emplace_back(m->start, m->end);
    EXPECT_EQ(got, c.spans) << c.text;
  }
}

// The hand-written matchers against the regular-expression engine running the
// pattern texts themselves, over random texts made of the characters that matter.
class Pcre2Oracle {
 public:
  explicit Pcre2Oracle(const char* pattern) {
    int err;
    PCRE2_SIZE off;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP, &err, &off, nullptr);
    md_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre2Oracle() {
    pcre2_match_data_free(md_);
    pcre2_code_free(code_);
  }
  std::vector<std::pair<std::size_t, std::size_t>> all(std::string_view s) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t pos = 0;
    while (pos <= s.size()) {
      const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, 0,
                                 md_, nullptr);
      if (rc < 0) break;
      const auto* ov = pcre2_get_ovector_pointer(md_);
      out.emplace_back(ov[0], ov[1]);
      pos = ov[1];
    }
    return out;
  }

 private:
  pcre2_code* code_;
  pcre2_match_data* md_;
};

bool hex_test(char32_t c) {
  return c < 0x80 && std::isxdigit(static_cast<int>(c));
}
bool digit_test(char32_t c) { return c >= '0' && c <= '9'; }

TEST(AddressPatternsTest, MatchLikeTheRegularExpressions) {
  const Pcre2Oracle eui(
      "(?i)(?:[0-9a-f]{2}(?::[0-9a-f]{2}){7}|[0-9a-f]{2}(?:-[0-9a-f]{2}){7}|[0-9a-f]{4}(?:\\.[0-9a-f]{4}){3})");
  const Pcre2Oracle mac(
      "(?i)(?:[0-9a-f]{2}(?::[0-9a-f]{2}){5}|[0-9a-f]{2}(?:-[0-9a-f]{2}){5}|[0-9a-f]{4}\\.[0-9a-f]{4}\\.[0-9a-f]{4})");
  const Pcre2Oracle ipv4(
      "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9]{1,2})(?:\\.(?:25[0-5]|2[0-4][0-9]|[01]?[0-9]{1,2})){3}");
  const Pcre2Oracle bare(
      "(?i)(?:(?<=[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])(?![\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])"
      "|(?<![\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])(?=[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]))"
      "[0-9a-f]{12}"
      "(?:(?<=[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])(?![\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])"
      "|(?<![\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])(?=[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]))");

  using Next = std::optional<AddressSpan> (*)(AddressMatchIterator&);
  struct Filter {
    const char* seps;
    bool (*test)(char32_t);
    bool standalone;
  };
  auto expected = [](const Pcre2Oracle& re, std::string_view s, Filter f, bool (*parses)(std::string_view)) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (auto [a, b] : re.all(s)) {
      if (f.standalone && !is_standalone_match(s, a, b)) continue;
      if (touches_longer_sequence(s, a, b, f.seps, f.test)) continue;
      if (!parses(s.substr(a, b - a))) continue;
      out.emplace_back(a, b);
    }
    return out;
  };
  auto got = [](Next next, std::string_view s) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    AddressMatchIterator it(s);
    while (auto m = next(it)) out.emplace_back(m->start, m->end);
    return out;
  };
  auto p_eui = [](std::string_view t) { return parse_eui64(t).has_value(); };
  auto p_mac = [](std::string_view t) { return parse_mac(t).has_value(); };
  auto p_ip = [](std::string_view t) { return parse_ip(t).has_value(); };

  const std::vector<std::string> alphabet = {"0", "1", "2", "5", "9", "a", "F", ":", "-", ".",
                                             ".", ":", "g", " ", "_", "\xC3\xA9", "\xCC\x81", "00", "25",
                                             "00:11:22:33:44:55", "00-11-22-33-44-55", "0011.2233.4455",
                                             "1.2.3.4", "001122334455", "255.", "199", "0a1b",
                                             "00:11:22:33:44:55:66:77", "0011.2233.4455.6677"};
  std::mt19937 rng(12345);
  std::size_t hits[4] = {0, 0, 0, 0};
  for (int round = 0; round < 6000; ++round) {
    std::string s;
    const int len = 5 + static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    ASSERT_EQ(got(next_eui64_match, s), expected(eui, s, {":-.", hex_test, true}, p_eui)) << s;
    ASSERT_EQ(got(next_mac48_match, s), expected(mac, s, {":-.", hex_test, true}, p_mac)) << s;
    ASSERT_EQ(got(next_ipv4_match, s), expected(ipv4, s, {".", digit_test, true}, p_ip)) << s;
    ASSERT_EQ(got(next_bare_mac_match, s), expected(bare, s, {":-.", hex_test, false}, p_mac)) << s;
    hits[0] += !got(next_eui64_match, s).empty();
    hits[1] += !got(next_mac48_match, s).empty();
    hits[2] += !got(next_ipv4_match, s).empty();
    hits[3] += !got(next_bare_mac_match, s).empty();
  }
  for (auto h : hits) EXPECT_GT(h, 30u);
}

}  // namespace
}  // namespace velisk
