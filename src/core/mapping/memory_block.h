#pragma once
// Raw storage for the flat arrays of the mapping indexes. Touching fresh
// memory costs a fault per small page, which on a virtual machine is far
// dearer than writing the page: a block of kLargeBlock bytes or more is taken
// in whole huge pages (2 MiB) from memory::take_big_block, populated at once
// when fresh, and given back there to be reused rather than faulted in anew.
#include <cstddef>
#include <utility>

namespace velisk::mapping {

class MemoryBlock {
 public:
  static constexpr std::size_t kLargeBlock = std::size_t{64} << 10;

  MemoryBlock() = default;
  // At least `bytes` bytes (size() tells how many); the first `bytes` are
  // zero when `zeroed`. A `secret` block (one that holds original values) is
  // wiped before it is freed or given back for reuse.
  MemoryBlock(std::size_t bytes, bool zeroed, bool secret = false);
  MemoryBlock(MemoryBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        mapped_(std::exchange(other.mapped_, false)),
        secret_(std::exchange(other.secret_, false)) {}
  MemoryBlock& operator=(MemoryBlock&& other) noexcept {
    MemoryBlock gone(std::move(*this));
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
    std::swap(secret_, other.secret_);
    return *this;
  }
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
  ~MemoryBlock();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  bool secret_ = false;
};

}  // namespace velisk::mapping
