#include "core/mapping/flat_index.h"

#include <stdexcept>

#include "core/mapping/siphash.h"

namespace velisk::mapping {

std::uint32_t keyed_hash32(const HashKey& key, const void* data, std::size_t size) {
  const std::uint64_t h = siphash<1, 3>(key.k0, key.k1, data, size);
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
