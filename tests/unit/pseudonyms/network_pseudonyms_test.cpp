#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/addresses/address_scan.h"
#include "core/pseudonyms/network_pseudonyms.h"

namespace velisk {
namespace {

struct DerivationVector {
  const char* context;
  const char* data;
  const char* output;
};
struct PseudonymVector {
  const char* kind;
  const char* original;
  const char* pseudonym;
};
#include "fixtures/pseudonyms/vectors.inc"

Seed fixture_seed() {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  return s;
}

std::vector<std::uint8_t> from_hex(std::string_view h) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

MacBytes mac(std::string_view text) {
  const auto hw = parse_mac(text);
  EXPECT_TRUE(hw) << text;
  MacBytes b{};
  if (hw) std::copy_n(hw->storage.begin(), 6, b.begin());
  return b;
}
Eui64Bytes eui(std::string_view text) {
  const auto hw = parse_eui64(text);
  EXPECT_TRUE(hw) << text;
  Eui64Bytes b{};
  if (hw) std::copy_n(hw->storage.begin(), 8, b.begin());
  return b;
}
IpAddress ip(std::string_view text) {
  const auto a = parse_ip(text);
  EXPECT_TRUE(a) << text;
  return a.value_or(IpAddress{});
}
std::string colon(std::span<const std::uint8_t> b) { return format_hardware_address(b, true, AddressStyle::Colon); }

TEST(KeyedStreamTest, MatchesTheReferenceTool) {
  for (const auto& v : kDerivationVectors) {
    const auto data = from_hex(v.data);
    const auto want = from_hex(v.output);
    KeyedStream s(fixture_seed(), v.context);
    s.update(data.data(), data.size());
    std::vector<std::uint8_t> got(want.size());
    // Read in uneven pieces: the output is one stream.
    std::size_t done = 0, piece = 1;
    while (done < got.size()) {
      const std::size_t n = std::min(piece, got.size() - done);
      s.read(got.data() + done, n);
      done += n;
      piece = piece * 3 + 1;
    }
    EXPECT_EQ(got, want) << v.context << " " << v.data;
  }
}

// Inputs about one block long, given in one piece or several, read in
// pieces that cross output blocks: the stream is the keyed hash of the framed
// input, whatever its length.
TEST(KeyedStreamTest, InputsAroundOneBlockGiveTheKeyedHash) {
  const Seed seed = fixture_seed();
  for (std::size_t size = 50; size <= 70; ++size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + size);
    // The framing: the context's length, little-endian, then the context.
    std::vector<std::uint8_t> framed = {3, 0, 0, 0, 'c', 't', 'x'};
    framed.insert(framed.end(), data.begin(), data.end());
    blake3_hasher h;
    blake3_hasher_init_keyed(&h, seed.data());
    blake3_hasher_update(&h, framed.data(), framed.size());
    std::vector<std::uint8_t> want(200);
    blake3_hasher_finalize(&h, want.data(), want.size());
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{72}}) {
      KeyedStream s(seed, "ctx");
      s.update(data.data(), size / 2).update(data.data() + size / 2, size - size / 2);
      std::vector<std::uint8_t> got(want.size());
      for (std::size_t done = 0; done < got.size(); done += std::min(piece, got.size() - done))
        s.read(got.data() + done, std::min(piece, got.size() - done));
      EXPECT_EQ(got, want) << "input of " << framed.size() << " bytes, read " << piece << " at a time";
    }
  }
}

TEST(NetworkPseudonymsTest, MatchTheIndependentVectors) {
  MappingTable t(fixture_seed());
  for (const auto& v : kPseudonymVectors) {
    const std::string kind = v.kind;
    std::string got;
    if (kind == "mac")
      got = colon(pseudonymize_mac(t, mac(v.original), v.original));
    else if (kind == "eui64")
      got = colon(pseudonymize_eui64(t, eui(v.original), v.original));
    else
      got = format_ip(pseudonymize_ip(t, ip(v.original), v.original));
    EXPECT_EQ(got, v.pseudonym) << v.original;
  }
  // A second table with the same seed, fed in the same order, gives the same.
  MappingTable again(fixture_seed());
  EXPECT_EQ(format_ip(pseudonymize_ip(again, ip("192.168.1.20"), "x")), "43.73.164.10");
}

TEST(NetworkPseudonymsTest, KeptHardwareAddressesAddNoEntry) {
  MappingTable t(fixture_seed());
  for (const char* text : {"00:00:00:00:00:00", "FF:FF:FF:FF:FF:FF", "ff-ff-ff-ff-ff-ff", "0000.0000.0000"})
    EXPECT_EQ(pseudonymize_mac(t, mac(text), text), mac(text));
  EXPECT_EQ(pseudonymize_eui64(t, eui("00:00:00:00:00:00:00:00"), "z"), eui("00:00:00:00:00:00:00:00"));
  EXPECT_TRUE(t.entries().empty());
}

TEST(NetworkPseudonymsTest, MacPseudonymsAreLocalKeepTheGroupBitAndNeverRepeat) {
  MappingTable t(Seed{});
  std::set<MacBytes> seen;
  for (unsigned i = 0; i < 2000; ++i) {
    MacBytes a{static_cast<std::uint8_t>(i & 0xFF), 0x10, 0x20, 0x30, static_cast<std::uint8_t>(i >> 8), 0x50};
    const MacBytes p = pseudonymize_mac(t, a, "m");
    EXPECT_EQ(p[0] & 0x02, 0x02);
    EXPECT_EQ(p[0] & 0x01, a[0] & 0x01);
    EXPECT_NE(p, a);
    EXPECT_TRUE(seen.insert(p).second);
  }
  EXPECT_EQ(t.entries().size(), 2000u);
  EXPECT_EQ(t.mac_used().size(), 2000u);
}

TEST(NetworkPseudonymsTest, OneMacInTwoSpellingsGivesOneEntry) {
  MappingTable t(fixture_seed());
  const auto first = pseudonymize_mac(t, mac("00-11-22-33-44-55"), "00-11-22-33-44-55");
  const auto second = pseudonymize_mac(t, mac("00:11:22:33:44:55"), "00:11:22:33:44:55");
  EXPECT_EQ(first, second);
  ASSERT_EQ(t.entries().size(), 1u);
  EXPECT_EQ(t.entries()[0], (TableEntryView{"mac", "2E:71:E6:55:06:7A", "00-11-22-33-44-55"}));
  // Each spelling is written back in its own style.
  const auto dash = *parse_mac("00-11-22-33-44-55");
  EXPECT_EQ(format_hardware_address(first, dash.upper, dash.style), "2E-71-E6-55-06-7A");
  const auto dotted = *parse_mac("0011.2233.4455");
  EXPECT_EQ(format_hardware_address(first, dotted.upper, dotted.style), "2E71.E655.067A");
  const auto lower = *parse_mac("aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(format_hardware_address(first, lower.upper, lower.style), "2e:71:e6:55:06:7a");
}

TEST(NetworkPseudonymsTest, SpecialIpAddressesStayAndAddNoEntry) {
  MappingTable t(fixture_seed());
  for (const char* text :
       {"0.0.0.0", "127.0.0.1", "255.255.255.255", "0.1.2.3", "127.5.6.7", "::", "::1", "::10.1.2.3"})
    EXPECT_EQ(pseudonymize_ip(t, ip(text), text), ip(text)) << text;
  EXPECT_TRUE(t.entries().empty());
  for (const char* text : {"10.1.2.0", "10.1.2.255"}) {
    const auto p = pseudonymize_ip(t, ip(text), text);
    EXPECT_EQ(p.storage[3], ip(text).storage[3]) << text;
  }
}

TEST(NetworkPseudonymsTest, IpPrefixesArePreserved) {
  MappingTable t(fixture_seed());
  auto fake = [&](const char* text) { return pseudonymize_ip(t, ip(text), text); };
  const auto a = fake("192.168.1.10"), b = fake("192.168.1.20"), c = fake("192.168.2.10");
  EXPECT_TRUE(std::equal(a.storage.begin(), a.storage.begin() + 3, b.storage.begin()));
  EXPECT_NE(a.storage[3], b.storage[3]);
  EXPECT_TRUE(std::equal(a.storage.begin(), a.storage.begin() + 2, c.storage.begin()));
  EXPECT_NE(a.storage[2], c.storage[2]);
  for (const auto& p : {a, b, c}) EXPECT_TRUE(p.storage[0] != 0 && p.storage[0] != 127 && p.storage[0] != 255);

  const auto x = fake("2001:db8::1"), y = fake("2001:db8::2");
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(x.segment(i), y.segment(i));
  EXPECT_NE(x.segment(7), y.segment(7));
  const auto m = fake("::ffff:10.1.2.3");
  const auto inner = fake("10.1.2.3");
  EXPECT_EQ(format_ip(m), "::ffff:" + format_ip(inner));
}

TEST(NetworkPseudonymsTest, Ipv6PseudonymsNeverStartWithZero) {
  MappingTable t(fixture_seed());
  // Every first segment under the empty prefix: the one mapped onto 0 is mapped again.
  std::size_t zero_hits = 0;
  for (std::uint32_t s0 = 1; s0 < 0x10000; s0 += 1) {
    if (map_ipv6_segment(t, 0, {}, static_cast<std::uint16_t>(s0)) != 0) continue;
    ++zero_hits;
    std::array<std::uint8_t, 16> b{};
    b[0] = static_cast<std::uint8_t>(s0 >> 8);
    b[1] = static_cast<std::uint8_t>(s0 & 0xFF);
    b[15] = 1;
    const auto p = pseudonymize_ip(t, IpAddress::v6_of(b), "z");
    EXPECT_NE(p.segment(0), 0);
    EXPECT_EQ(p.segment(0), map_ipv6_segment(t, 0, {}, 0));
  }
  EXPECT_EQ(zero_hits, 1u);  // a permutation
}

TEST(NetworkPseudonymsTest, EntriesHoldTheCanonicalForm) {
  MappingTable t(fixture_seed());
  const auto spans = scan_addresses("2001:DB8::1", false, true);
  ASSERT_EQ(spans.size(), 1u);
  const auto p = pseudonymize_ip(t, spans[0].address.ip, "2001:DB8::1");
  EXPECT_EQ(format_ip(p, spans[0].address.ip_upper), "ADE9:4F9F:E079:A694:72:AA02:41FF:829A");
  ASSERT_EQ(t.entries().size(), 1u);
  EXPECT_EQ(t.entries()[0], (TableEntryView{"ip", "ade9:4f9f:e079:a694:72:aa02:41ff:829a", "2001:DB8::1"}));
  // Seen again: the stored pseudonym, no new entry.
  EXPECT_EQ(pseudonymize_ip(t, ip("2001:db8:0::1"), "other"), p);
  EXPECT_EQ(t.entries().size(), 1u);
}

// The first candidate of a hardware address is the keyed stream of its
// context, its bytes and candidate 0, made locally administered with its
// group bit kept: for both sizes, under several seeds.
TEST(NetworkPseudonymsTest, HardwareHintsAreTheKeyedStreamsFirstBytes) {
  for (std::uint8_t s = 0; s < 4; ++s) {
    Seed seed = fixture_seed();
    seed[0] = static_cast<std::uint8_t>(seed[0] + 61 * s);
    seed[31] = static_cast<std::uint8_t>(seed[31] ^ (s << 4));
    for (const std::size_t size : {std::size_t{6}, std::size_t{8}}) {
      for (unsigned k = 0; k < 64; ++k) {
        std::vector<std::uint8_t> a(size);
        for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<std::uint8_t>(k * 37 + i * 11 + s);
        std::vector<std::uint8_t> expected(size);
        KeyedStream(seed, size == 6 ? "mac" : "eui64")
            .update(a.data(), size)
            .update_u32_le(0)
            .read(expected.data(), size);
        expected[0] = static_cast<std::uint8_t>((expected[0] & 0xFC) | 0x02 | (a[0] & 0x01));
        const AddressHint hint = hardware_hint(seed, a);
        ASSERT_TRUE(hint.set);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), hint.bytes.begin())) << "size " << size << ", k " << k;
      }
    }
  }
}

// Each IPv6 segment goes through four Feistel rounds, each round's byte the
// first of the keyed stream of the position, the prefix, the round and the
// right byte: at every position, with prefixes of every length.
TEST(NetworkPseudonymsTest, Ipv6SegmentsAreFeistelRoundsOfTheKeyedStream) {
  MappingTable t(fixture_seed());
  const std::uint16_t prefix[7] = {0x2001, 0x0db8, 0x0000, 0xffff, 0x1234, 0x00ff, 0xab00};
  for (std::size_t position = 0; position < 8; ++position) {
    for (const std::uint16_t segment : {0x0000, 0x0001, 0x00ff, 0x8000, 0xa5c3, 0xffff}) {
      std::uint8_t d[15] = {static_cast<std::uint8_t>(position)};
      for (std::size_t i = 0; i < position; ++i) {
        d[1 + 2 * i] = static_cast<std::uint8_t>(prefix[i] >> 8);
        d[2 + 2 * i] = static_cast<std::uint8_t>(prefix[i] & 0xFF);
      }
      std::uint8_t l = static_cast<std::uint8_t>(segment >> 8), r = static_cast<std::uint8_t>(segment & 0xFF);
      for (std::uint8_t round = 0; round < 4; ++round) {
        std::uint8_t f = 0;
        KeyedStream(fixture_seed(), "ip6").update(d, 1 + 2 * position).update_byte(round).update_byte(r).read(&f, 1);
        const std::uint8_t next = static_cast<std::uint8_t>(l ^ f);
        l = r;
        r = next;
      }
      EXPECT_EQ(map_ipv6_segment(t, position, std::span(prefix, position), segment), (l << 8) | r)
          << "position " << position << ", segment " << segment;
    }
  }
}

TEST(NetworkPseudonymsTest, IpPermutationsFollowFromTheSeedAlone) {
  MappingTable t(fixture_seed());
  const auto first = pseudonymize_ipv4(t, {10, 20, 30, 40});
  EXPECT_EQ(t.ip4_permutation_count(), 4u);
  EXPECT_TRUE(t.entries().empty());
  MappingTable fresh(fixture_seed());
  for (int i = 0; i < 300; ++i) (void)pseudonymize_ipv4(fresh, {11, static_cast<std::uint8_t>(i), 1, 1});
  EXPECT_EQ(pseudonymize_ipv4(fresh, {10, 20, 30, 40}), first);
}

}  // namespace
}  // namespace velisk
