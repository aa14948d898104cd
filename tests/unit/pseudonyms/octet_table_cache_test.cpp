/*
 * Holds OctetTableCache and the ahead-of-time helpers of MappingTable to the results of the plain
 * mapping path. The cache tests map octets through a cache and through map_ipv4_octet on a table
 * of the same seed, at several capacities and from several threads. The remaining tests compare
 * address hints, and tables with room reserved, against an ordinary table. Wherever two results
 * are compared, both sides must start from the same seed.
 */
#include "core/pseudonyms/octet_table_cache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/pseudonyms/network_pseudonyms.h"

namespace velisk {
namespace {

// The bytes count up from first and wrap at 256, so seed_of(77) starts 77, 78, 79.
Seed seed_of(std::uint8_t first) {
  Seed s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(first + i);
  return s;
}

struct Lookup {
  std::size_t position;
  std::vector<std::uint8_t> prefix;
};

// Positions with prefixes that share their first octets, and keys that differ
// only in their position.
std::vector<Lookup> lookups() {
  return {{0, {}},
          {1, {10}},
          {1, {11}},
          {2, {10, 0}},
          {2, {10, 1}},
          {2, {11, 0}},
          {3, {10, 0, 0}},
          {3, {10, 0, 1}},
          {3, {10, 1, 0}},
          {3, {192, 168, 1}},
          {3, {192, 168, 2}},
          {2, {192, 168}},
          {3, {254, 255, 255}},
          {1, {1}},
          {3, {1, 0, 0}}};
}

// Every octet of every lookup through the cache, and through a table's own
// cache as the table's thread maps them.
void expect_like_the_table(OctetTableCache& cache, const std::vector<Lookup>& all) {
  // Built from the cache's own seed and fresh on each call, so nothing carries over between
  // comparisons. A failed ASSERT below leaves only this helper, and the calling test goes on.
  MappingTable table(cache.seed());
  for (const Lookup& l : all)
    for (unsigned v = 0; v < 256; ++v)
      ASSERT_EQ(cache.map(l.position, l.prefix, static_cast<std::uint8_t>(v)),
                map_ipv4_octet(table, l.position, l.prefix, static_cast<std::uint8_t>(v)))
          << "position " << l.position << ", octet " << v;
}

TEST(OctetTableCacheTest, MapsEveryOctetAsTheTableDoes) {
  // Room for all, for two (its slots collide and it fills up, later tables
  // are built for the look-up alone), for one; two seeds.
  for (const std::size_t capacity : {std::size_t{64}, std::size_t{2}, std::size_t{1}}) {
    for (const std::uint8_t first : {std::uint8_t{0}, std::uint8_t{77}}) {
      OctetTableCache cache(seed_of(first), capacity);
      expect_like_the_table(cache, lookups());
      // Asked again, from what it kept.
      expect_like_the_table(cache, lookups());
      // The 15 lookups are all distinct, so the sizes expected are 15, 2 and 1: a full cache
      // neither grows nor counts tables it did not keep.
      EXPECT_EQ(cache.size(), std::min<std::size_t>(capacity, 15)) << capacity;
    }
  }
}

TEST(OctetTableCacheTest, ThreadsThatShareItGetTheSameOctets) {
  // Eight places for 15 lookups, so the cache runs full while the threads are using it.
  OctetTableCache cache(seed_of(5), 8);
  const auto all = lookups();
  // Sized before the threads start and never resized, so each thread appends to its own element
  // without a lock.
  std::vector<std::vector<std::uint8_t>> seen(4);
  {
    // The inner scope joins the threads when this vector is destroyed, before seen is read.
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 20; ++round)
          for (const Lookup& l : all)
            for (unsigned v = 0; v < 256; v += 7)
              seen[t].push_back(cache.map(l.position, l.prefix, static_cast<std::uint8_t>(v)));
      });
  }
  for (std::size_t t = 1; t < seen.size(); ++t) EXPECT_EQ(seen[t], seen[0]);
  // Agreement between threads alone would also hold if all were wrong alike.
  expect_like_the_table(cache, all);
}

TEST(OctetTableCacheTest, OneCachePerSeedForTheThreadsThatHoldIt) {
  OctetTableCache& a = OctetTableCache::for_this_thread(seed_of(1));
  EXPECT_EQ(&OctetTableCache::for_this_thread(seed_of(1)), &a);
  OctetTableCache* other_thread = nullptr;
  // The join comes before the pointer is read, and the pointer is only compared, not followed.
  std::jthread([&] { other_thread = &OctetTableCache::for_this_thread(seed_of(1)); }).join();
  EXPECT_EQ(other_thread, &a);
  EXPECT_EQ(OctetTableCache::for_this_thread(seed_of(2)).seed(), seed_of(2));
}

TEST(OctetTableCacheTest, IpHintsGiveTheTablesPseudonyms) {
  const char* addresses[] = {"10.0.0.1",     "10.0.0.2",  "10.0.1.1",      "10.1.0.1",        "192.168.1.10",
                             "192.168.1.20", "1.2.3.255", "200.100.50.25", "::ffff:10.1.2.3", "10.0.0.254"};
  for (const std::uint8_t first : {std::uint8_t{0}, std::uint8_t{9}}) {
    MappingTable hints(seed_of(first));
    // Separate from hints, so neither call can lean on what the other left in its table.
    MappingTable table(seed_of(first));
    for (const char* text : addresses) {
      const auto a = parse_ip(text);
      ASSERT_TRUE(a) << text;
      const AddressHint hint = ip_hint(hints, *a);
      EXPECT_EQ(hint.bytes, pseudonymize_ip(table, *a, text).storage) << text;
    }
  }
}

TEST(OctetTableCacheTest, RoomMadeAheadForAddressesChangesNoPseudonym) {
  MappingTable plain(seed_of(3)), reserved(seed_of(3));
  reserved.reserve_addresses(5000, 10, 5000);
  // Taken after the reservation: 4000 addresses must then fit without the map growing.
  const std::size_t capacity = reserved.ip_map().capacity();
  for (std::uint32_t i = 0; i < 4000; ++i) {
    const IpAddress a = IpAddress::v4_of(10, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 7);
    ASSERT_EQ(pseudonymize_ip(plain, a, "x"), pseudonymize_ip(reserved, a, "x"));
    const MacBytes m{0, 1, 2, 3, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    ASSERT_EQ(pseudonymize_mac(plain, m, "m"), pseudonymize_mac(reserved, m, "m"));
  }
  EXPECT_EQ(reserved.ip_map().capacity(), capacity);
  EXPECT_EQ(reserved.entries().size(), plain.entries().size());
}

}  // namespace
}  // namespace velisk
