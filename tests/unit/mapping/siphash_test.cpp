// The indexes' keyed hash against the published SipHash-2-4 answers (key 00
// 01 … 0f, message 00 01 … of each length), which hold the rounds, the
// constants, the padding and the finalization to the reference; the indexes
// run the same code with one compression and three finalization rounds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/mapping/flat_index.h"
#include "core/mapping/siphash.h"

namespace velisk::mapping {
namespace {

constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<unsigned char> counting(std::size_t n) {
  std::vector<unsigned char> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i);
  return m;
}

TEST(SipHash, GivesThePublishedAnswers) {
  struct Vector {
    std::size_t length;
    std::uint64_t hash;
  };
  const Vector vectors[] = {
      {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL}, {2, 0x0d6c8009d9a94f5aULL},  {3, 0x85676696d7fb7e2dULL},
      {4, 0xcf2794e0277187b7ULL}, {8, 0x93f5f5799a932462ULL}, {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
  };
  for (const Vector& v : vectors) {
    const std::vector<unsigned char> m = counting(v.length);
    EXPECT_EQ((siphash<2, 4>(kK0, kK1, m.data(), m.size())), v.hash) << v.length;
  }
}

TEST(SipHash, TheIndexesHashIsSipHash13FoldedTo32Bits) {
  const HashKey key{kK0, kK1};
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::vector<unsigned char> m = counting(n);
    const std::uint64_t h = siphash<1, 3>(kK0, kK1, m.data(), m.size());
    EXPECT_EQ(keyed_hash32(key, m.data(), m.size()), static_cast<std::uint32_t>(h ^ (h >> 32))) << n;
    // Fewer rounds give another hash: the rounds are the ones asked for.
    EXPECT_NE(h, (siphash<2, 4>(kK0, kK1, m.data(), m.size()))) << n;
  }
  // Another key, another hash.
  const std::vector<unsigned char> m = counting(12);
  EXPECT_NE(keyed_hash32(key, m.data(), m.size()), keyed_hash32(HashKey{kK0 + 1, kK1}, m.data(), m.size()));
}

}  // namespace
}  // namespace velisk::mapping
