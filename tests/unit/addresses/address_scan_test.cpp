// Checks scan_addresses and the matchers beneath it against answers reached by other means. Fixed
// tables pin edge cases, and long generated texts repeat patterns that are costly to scan. Random
// texts are then scanned twice: the whole scan is compared with a slow, plainly written one, and
// the single matchers with PCRE2 running equivalent patterns. The plain scan takes its hardware
// and IPv4 candidates from those same matchers, so the PCRE2 comparison is what checks these on
// their own. The width macro has to stand before pcre2.h, which uses it to choose the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/addresses/address_scan.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "unit/random_text.h"

namespace velisk {
namespace {

// A span reduced to what the tables can spell out: half-open byte offsets, the kind and one normal
// spelling. The defaulted comparison covers the four fields, so a right address at a wrong offset
// still fails.
struct Seen {
  std::size_t start, end;
  AddressKind kind;
  std::string text;  // canonical: format_ip, or upper colon hex
  bool operator==(const Seen&) const = default;
};
// GoogleTest finds this by argument lookup and prints spans readably when an expectation fails;
// the kind appears as its enum number.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "[" << s.start << "," << s.end << ") " << static_cast<int>(s.kind) << " " << s.text;
}

// Hardware addresses are written in upper case with colons whatever the text used, so
// "aa-bb-cc-dd-ee-ff" is expected as "AA:BB:CC:DD:EE:FF". The offsets still refer to the original
// spelling.
Seen seen(const AddressSpan& s) {
  std::string canon = s.address.is_hardware()
                          ? format_hardware_address(s.address.hardware.bytes(), true, AddressStyle::Colon)
                          : format_ip(s.address.ip);
  return {s.start, s.end, s.address.kind, canon};
}

std::vector<Seen> scan(std::string_view text, bool hw, bool ip) {
  std::vector<Seen> out;
  for (const auto& s : scan_addresses(text, hw, ip)) out.push_back(seen(s));
  return out;
}

constexpr auto M = AddressKind::Mac;
constexpr auto E = AddressKind::Eui64;
constexpr auto V4 = AddressKind::Ipv4;
constexpr auto V6 = AddressKind::Ipv6;

// The flags matter as much as the text: eight colon pairs give an EUI-64 when hardware is asked
// for, even together with IP, and an IPv6 address when IP alone is.
TEST(ScanAddressesTest, EdgeCases) {
  struct Case {
    std::string text;
    bool hw, ip;
    std::vector<Seen> expect;
  };
  // Offsets count bytes, with the end one past the last. In "1:2:3:4:5:6:7:8:9" nine groups are
  // one too many, so the start moves past the first colon and the eight groups at [2, 17) are
  // taken. In "see fe80::1." the closing dot is dropped, which leaves [4, 11).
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
      {"aa-bb-cc-dd-ee-ff, AA:BB:CC:DD:EE:FF",
       true,
       false,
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
      {"mac 00-11-22-33-44-55 ip 10.1.2.3 v6 ::1",
       true,
       true,
       {{4, 21, M, "00:11:22:33:44:55"}, {25, 33, V4, "10.1.2.3"}, {37, 40, V6, "::1"}}},
      {"10.0.0.1 and 10.0.0.1", true, false, {}},
      // A label's colon before an address that opens with "::".
      {"v:::ffff:10.0.0.1,", false, true, {{2, 17, V6, "::ffff:10.0.0.1"}}},
      {"1:::1", false, true, {{2, 5, V6, "::1"}}},
      {"fe80:::ffff:1.2.3.4", false, true, {{5, 19, V6, "::ffff:1.2.3.4"}}},
      {"v::::1", false, true, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text, c.hw, c.ip), c.expect) << c.text;
}

std::string repeated(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Each text is one long run of characters that may belong to an IPv6 address, ending in many that
// have to be dropped. A scan that parsed again after each dropped character would need time
// growing with the square of n.
TEST(ScanAddressesTest, LongRunsOfDroppedCharactersStayLinear) {
  // Sizes at which a scan walking every trailing end took many seconds.
  constexpr std::size_t n = 200000;
  struct Case {
    std::string text;
    std::vector<Seen> expect;
  };
  // In the first text the last eight "a:" pieces fill 16 bytes up to 2n. Dropping the final colon
  // gives [2n - 16, 2n - 1), which is [399984, 399999) for n = 200000.
  const std::vector<Case> cases = {
      {repeated("a:", n) + std::string(n, '.'), {{2 * n - 16, 2 * n - 1, V6, "a:a:a:a:a:a:a:a"}}},
      {repeated(".:", n), {}},
      {"1::" + repeated(".:", n), {{0, 3, V6, "1::"}}},
  };
  // The message shows just the first 40 characters, as the texts run to hundreds of thousands.
  for (const auto& c : cases) EXPECT_EQ(scan(c.text, true, true), c.expect) << c.text.substr(0, 40);
}

// The separators keep neighbouring addresses from joining into a longer sequence, so each piece
// yields exactly one span.
TEST(ScanAddressesTest, RunsHoldingManyAddressesStayLinear) {
  // Sizes at which checking each address against every one accepted before it
  // took seconds.
  constexpr std::size_t n = 60000;
  struct Case {
    std::string piece;
    Seen last;  // of n addresses, one per piece
  };
  // The last piece starts at its length times n - 1. For "10.0.0.1.." that is 10n - 10, and the
  // address ends two dots before the end of the text, at 10n - 2.
  const std::vector<Case> cases = {
      {"10.0.0.1..", {10 * n - 10, 10 * n - 2, V4, "10.0.0.1"}},
      {"::1-", {4 * n - 4, 4 * n - 1, V6, "::1"}},
      {"00:11:22:33:44:55--", {19 * n - 19, 19 * n - 2, M, "00:11:22:33:44:55"}},
  };
  for (const auto& c : cases) {
    const std::string text = repeated(c.piece, n);
    const auto found = scan_addresses(text, true, true);
    // Has to be an ASSERT: it leaves the test on a wrong count, so back() below is not called on
    // an empty vector.
    ASSERT_EQ(found.size(), n) << c.piece;
    EXPECT_EQ(seen(found.back()), c.last) << c.piece;
  }
}

// The address scan as plainly as it can be said: every candidate end tried,
// every candidate checked against every accepted span.
bool plain_letter_or_digit(std::string_view s, std::size_t pos) {
  // Decodes a whole UTF-8 character, so an accented letter counts as a letter. pos must lie inside
  // s and on the first byte of a character; callers check the end of the text or step back to a
  // boundary first.
  const char32_t c = text::utf8_step(s, pos).c;
  return text::is_alphabetic(c) || text::is_numeric(c);
}

// Cuts the text into runs of hex digits, colons and dots and takes at most one address from each.
// Starts are tried from the left and the first that parses wins, with its end pulled back over
// trailing punctuation where needed.
std::vector<AddressSpan> plain_ipv6_scan(std::string_view s) {
  std::vector<AddressSpan> out;
  auto run_char = [&](std::size_t i) {
    // The cast keeps bytes above 0x7F from reaching isxdigit as negative values, for which it is
    // undefined.
    return std::isxdigit(static_cast<unsigned char>(s[i])) || s[i] == ':' || s[i] == '.';
  };
  // After a single ':', or after the first ':' of exactly three (a label's
  // colon before "::").
  auto single_colon_before = [&](std::size_t p, std::size_t w) {
    // When p - 1 is the current start w, the character before it is not looked at; it lies outside
    // the candidate, and for w = 0 outside the text.
    if (s[p - 1] != ':' || (p - 1 != w && s[p - 2] == ':')) return false;
    // In "1:::1" with p = 2, the colon at 1 is the label's, those at 2 and 3 form the "::", and
    // the 1 at 4 shows that no fourth follows. The result is "::1" at [2, 5). Four colons, as in
    // "v::::1", offer no start.
    return s[p] != ':' || (p + 1 < s.size() && s[p + 1] == ':' && (p + 2 >= s.size() || s[p + 2] != ':'));
  };
  for (std::size_t p = 0; p < s.size();) {
    if (!run_char(p)) {
      ++p;
      continue;
    }
    const std::size_t r0 = p;
    while (p < s.size() && run_char(p)) ++p;
    const std::size_t r1 = p;
    // A letter or digit right behind the run discards the whole run, so "2001:db8::1x" gives
    // nothing rather than a shortened address. p already stands at r1, so the outer loop goes on
    // from there.
    if (r1 < s.size() && plain_letter_or_digit(s, r1)) continue;
    for (std::size_t w = r0;;) {
      // Just the run's first start can be glued, since later ones follow a colon. In
      // "g2001:db8::1" the start at 1 touches the g, so the next one, at 6, gives "db8::1".
      const bool glued = w > 0 && plain_letter_or_digit(s, text::floor_char_boundary(s, w - 1));
      // Even the shortest form, "::", has two colons, so times such as "12:30" and plain IPv4 text
      // are never parsed here.
      if (!glued && std::ranges::count(s.substr(w, r1 - w), ':') >= 2) {
        std::size_t e = r1;
        auto ip = parse_ipv6_text(s.substr(w, e - w));
        // Drops one character at a time: a dot, or a colon that is not the second of a pair, so
        // the "::" closing "1::" survives. The length test keeps s[e - 2] inside the candidate.
        while (!ip && e - w > 2 && (s[e - 1] == '.' || (s[e - 1] == ':' && s[e - 2] != ':')))
          ip = parse_ipv6_text(s.substr(w, --e - w));
        if (ip) {
          AddressSpan span{w, e, {}};
          span.address.kind = AddressKind::Ipv6;
          span.address.ip = *ip;
          // Looks at the kept span alone. The canonical text is lower case, so this flag is what
          // remains of the capitals in "2001:DB8::1".
          span.address.ip_upper = std::ranges::any_of(s.substr(w, e - w), [](char c) { return c >= 'A' && c <= 'Z'; });
          out.push_back(span);
          break;
        }
      }
      std::size_t next = w + 1;
      while (next < r1 && !single_colon_before(next, w)) ++next;
      if (next >= r1) break;
      w = next;
    }
  }
  return out;
}

// Priority comes from the order of acceptance: hardware first, then IPv6, then IPv4. A later
// candidate that overlaps an accepted span is dropped whole, not trimmed.
std::vector<AddressSpan> plain_scan(std::string_view s, bool hw, bool ip) {
  std::vector<AddressSpan> accepted;
  // Ends are exclusive, so spans that merely touch, such as [0, 3) and [3, 6), do not overlap.
  auto accept = [&](const AddressSpan& c) {
    for (const auto& a : accepted)
      if (a.start < c.end && c.start < a.end) return;
    accepted.push_back(c);
  };
  auto by_start = [](const AddressSpan& x, const AddressSpan& y) { return x.start < y.start; };
  if (hw) {
    std::vector<AddressSpan> cands;
    AddressMatchIterator eui(s), mac(s);
    while (auto m = next_eui64_match(eui)) cands.push_back(*m);
    while (auto m = next_mac48_match(mac)) cands.push_back(*m);
    // Stable, so that at equal starts an EUI-64, pushed first, stays ahead of a MAC and is
    // accepted before it.
    std::stable_sort(cands.begin(), cands.end(), by_start);
    for (const auto& c : cands) accept(c);
  }
  if (ip) {
    for (const auto& c : plain_ipv6_scan(s)) accept(c);
    AddressMatchIterator v4(s);
    while (auto m = next_ipv4_match(v4)) accept(*m);
  }
  // Accepted in order of priority, the spans still need sorting by position. They never overlap,
  // so no two starts are equal and a stable sort is not needed.
  std::sort(accepted.begin(), accepted.end(), by_start);
  return accepted;
}

TEST(ScanAddressesTest, MatchesAPlainScan) {
  const std::vector<std::string> pieces = {"0",
                                           "1",
                                           "a",
                                           "F",
                                           "G",
                                           "x",
                                           ":",
                                           "::",
                                           ".",
                                           "..",
                                           "-",
                                           " ",
                                           "_",
                                           "\xC3\xA9",
                                           "\xD9\xA3",
                                           "fe80",
                                           "2001:db8",
                                           "ffff",
                                           "10.0.0.1",
                                           "1.2.3.4",
                                           "00:11:22:33:44:55",
                                           "00-11-22-33-44-55",
                                           "0011.2233.4455",
                                           "00:11:22:33:44:55:66:77",
                                           "::1",
                                           "1::",
                                           ":.",
                                           "DB8"};
  // The fixed seed gives the same random numbers on each run, so a failure can be repeated.
  std::mt19937 rng(2024);
  std::size_t found = 0;
  // One scan for both kinds apart, its room kept from text to text.
  AddressScanScratch scratch;
  // Kept across rounds like the scratch: the comparisons below hold only if each call replaces the
  // earlier contents instead of adding to them.
  std::vector<AddressSpan> hardware, ips;
  for (int round = 0; round < 20000; ++round) {
    const std::string s = testing::random_text(rng, pieces, 1, 24);
    for (const auto& [hw, ip] : {std::pair{true, true}, {false, true}, {true, false}}) {
      const auto want = plain_scan(s, hw, ip);
      ASSERT_EQ(scan_addresses(s, hw, ip), want) << s << " " << hw << ip;
      found += want.size();
    }
    // Scanned apart, the two kinds do not displace each other, so each list is compared with a
    // plain scan for that kind alone. Eight colon pairs can thus appear in both lists.
    scan_addresses_apart(s, &hardware, &ips, scratch);
    ASSERT_EQ(hardware, plain_scan(s, true, false)) << s;
    ASSERT_EQ(ips, plain_scan(s, false, true)) << s;
  }
  // Guards against agreement on nothing: the texts must have held enough addresses for the
  // comparison to mean something.
  EXPECT_GT(found, 20000u);
}

TEST(ScanAddressesTest, UpperIsSetOnlyForIpv6WithCapitals) {
  auto spans = scan_addresses("2001:DB8::1 2001:db8::2 10.0.0.1", false, true);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_TRUE(spans[0].address.ip_upper);
  EXPECT_FALSE(spans[1].address.ip_upper);
  EXPECT_FALSE(spans[2].address.ip_upper);
}

TEST(ScanAddressesTest, DamagedTextNeverReadsOutOfBounds) {
  const std::string texts[] = {std::string("\xC3"), std::string("\xE2\x82"), std::string("10.0.0.1\xC3"),
                               std::string("\xA9::1"), std::string("00:11:22:33:44:55\xF0\x9F")};
  // The results are discarded because the cuts in the middle of a character are what is tested; a
  // stray read would show as a crash or in a memory checker.
  for (const auto& t : texts) (void)scan_addresses(t, true, true);
  // A lone continuation byte does not count as a letter, so the address behind it is still found.
  EXPECT_EQ(scan(std::string("\xA9::1"), false, true).size(), 1u);
}

// Digits without separators are left to next_bare_mac_match, whose boundary is stricter: an
// underscore blocks a match here, while scan_addresses accepts "_00:11:22:33:44:55_".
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
      {"_001122334455", {}},  // '_' is a word character for the boundary
      {"\xC3\xA9"
       "001122334455",
       {}},                     // so is an accented letter
      {"001122334455:66", {}},  // longer separated sequence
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
    // In UTF mode offsets are still bytes, so they compare directly with the matchers' spans.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP, &err,
                          &off, nullptr);
    // Sized from the pattern and reused by each call of all(), which therefore overwrites the
    // previous offsets even though it is const.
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
      // The whole text is passed with a starting offset, not a cut-off tail, so the lookbehinds of
      // the bare pattern can still see the character before pos.
      const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, 0, md_, nullptr);
      if (rc < 0) break;
      const auto* ov = pcre2_get_ovector_pointer(md_);
      out.emplace_back(ov[0], ov[1]);
      // The search goes on at the end of the match, so matches never overlap. This needs patterns
      // that cannot match empty text, or pos would stand still; the shortest match here is an IPv4
      // address of seven characters.
      pos = ov[1];
    }
    return out;
  }

 private:
  pcre2_code* code_;
  pcre2_match_data* md_;
};

// The bound comes first because isxdigit is defined only for values of an unsigned char and EOF,
// while c may be any code point.
bool hex_test(char32_t c) { return c < 0x80 && std::isxdigit(static_cast<int>(c)); }
bool digit_test(char32_t c) { return c >= '0' && c <= '9'; }

TEST(AddressPatternsTest, MatchLikeTheRegularExpressions) {
  // Each alternative repeats a single separator, so a mix such as "00:11-22" cannot match.
  const Pcre2Oracle eui(
      "(?i)(?:[0-9a-f]{2}(?::[0-9a-f]{2}){7}|[0-9a-f]{2}(?:-[0-9a-f]{2}){7}|[0-9a-f]{4}(?:\\.[0-9a-f]{4}){3})");
  const Pcre2Oracle mac(
      "(?i)(?:[0-9a-f]{2}(?::[0-9a-f]{2}){5}|[0-9a-f]{2}(?:-[0-9a-f]{2}){5}|[0-9a-f]{4}\\.[0-9a-f]{4}\\.[0-9a-f]{4})");
  // The last alternative allows leading zeros, so "010" passes as an octet, while 256 fits none of
  // the three.
  const Pcre2Oracle ipv4("(?:25[0-5]|2[0-4][0-9]|[01]?[0-9]{1,2})(?:\\.(?:25[0-5]|2[0-4][0-9]|[01]?[0-9]{1,2})){3}");
  // The long groups on both sides of the twelve digits spell out a word boundary: a word character
  // on exactly one side. As a hex digit is one itself, the neighbour must be something else or the
  // edge of the text.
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

  // The pieces are whole UTF-8 characters: PCRE2 refuses malformed text in UTF mode, and all()
  // would return that as no matches.
  const std::vector<std::string> alphabet = {"0",
                                             "1",
                                             "2",
                                             "5",
                                             "9",
                                             "a",
                                             "F",
                                             ":",
                                             "-",
                                             ".",
                                             ".",
                                             ":",
                                             "g",
                                             " ",
                                             "_",
                                             "\xC3\xA9",
                                             "\xCC\x81",
                                             "00",
                                             "25",
                                             "00:11:22:33:44:55",
                                             "00-11-22-33-44-55",
                                             "0011.2233.4455",
                                             "1.2.3.4",
                                             "001122334455",
                                             "255.",
                                             "199",
                                             "0a1b",
                                             "00:11:22:33:44:55:66:77",
                                             "0011.2233.4455.6677"};
  std::mt19937 rng(12345);
  std::size_t hits[4] = {0, 0, 0, 0};
  for (int round = 0; round < 6000; ++round) {
    const std::string s = testing::random_text(rng, alphabet, 5, 40);
    ASSERT_EQ(got(next_eui64_match, s), expected(eui, s, {":-.", hex_test, true}, p_eui)) << s;
    ASSERT_EQ(got(next_mac48_match, s), expected(mac, s, {":-.", hex_test, true}, p_mac)) << s;
    // Only a dot can extend an IPv4 address, so a colon behind it, as before a port, does not
    // reject it. The hardware forms are checked against all three separators.
    ASSERT_EQ(got(next_ipv4_match, s), expected(ipv4, s, {".", digit_test, true}, p_ip)) << s;
    // The standalone check is off because the pattern carries its own boundaries.
    ASSERT_EQ(got(next_bare_mac_match, s), expected(bare, s, {":-.", hex_test, false}, p_mac)) << s;
    // Adds one for each text with at least one match, however many it holds.
    hits[0] += !got(next_eui64_match, s).empty();
    hits[1] += !got(next_mac48_match, s).empty();
    hits[2] += !got(next_ipv4_match, s).empty();
    hits[3] += !got(next_bare_mac_match, s).empty();
  }
  // Each matcher must have matched in more than 30 of the 6000 texts, so that none passes by
  // always returning nothing.
  for (auto h : hits) EXPECT_GT(h, 30u);
}

}  // namespace
}  // namespace velisk
