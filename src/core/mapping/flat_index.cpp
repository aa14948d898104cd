#include "core/mapping/flat_index.h"

#include <stdexcept>

namespace velisk::mapping {
namespace {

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

}  // namespace

std::uint32_t keyed_hash32(const HashKey& key, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
  const std::size_t whole = size & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(p + i);
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(size & 0xFF) << 56;
  for (std::size_t i = 0; i < (size & 7); ++i) last |= static_cast<std::uint64_t>(p[whole + i]) << (8 * i);
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  const std::uint64_t h = v0 ^ v1 ^ v2 ^ v3;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

StringStore::StringStore(const StringStore& other)
    : chunks_(other.chunks_), bases_(other.bases_), tail_(other.tail_), used_(other.used_), capacity_(other.capacity_) {
  if (tail_ == kNoTail) return;
  // The copy's chunk is only as large as what it holds: copying a small table stays cheap.
  auto tail = std::make_shared<MemoryBlock>(std::max(used_, std::size_t{64}), false, true);
  std::memcpy(tail->data(), other.bases_[tail_], used_);
  capacity_ = std::min(tail->size(), kChunkBytes);
  bases_[tail_] = static_cast<char*>(tail->data());
  chunks_[tail_] = std::move(tail);
}

std::size_t StringStore::new_chunk(std::size_t bytes) {
  if (chunks_.size() == kMaxChunks) throw std::length_error("string store full");
  // The strings are the table's originals among others: wiped when freed.
  chunks_.push_back(std::make_shared<MemoryBlock>(bytes, false, true));
  bases_.push_back(static_cast<char*>(chunks_.back()->data()));
  return chunks_.size() - 1;
}

}  // namespace velisk::mapping
