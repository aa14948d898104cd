#pragma once
// SipHash with C compression and D finalization rounds, 64 bits out. The
// indexes use SipHash-1-3; the rounds are a parameter so that the published
// SipHash-2-4 answers hold the code to the reference.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velisk::mapping {

namespace siphash_detail {

inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

}  // namespace siphash_detail

// `k0` and `k1`: the key's two halves, each read little-endian.
template <int C, int D>
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, const void* data, std::size_t size) {
  using siphash_detail::sip_round;
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  const std::size_t whole = size & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = siphash_detail::load_le64(p + i);
    v3 ^= m;
    for (int r = 0; r < C; ++r) sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(size & 0xFF) << 56;
  for (std::size_t i = 0; i < (size & 7); ++i) last |= static_cast<std::uint64_t>(p[whole + i]) << (8 * i);
  v3 ^= last;
  for (int r = 0; r < C; ++r) sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  for (int r = 0; r < D; ++r) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace velisk::mapping
