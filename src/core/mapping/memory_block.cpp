#include "core/mapping/memory_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/mapping/secret_buffer.h"
#include "core/memory/big_blocks.h"

// AddressSanitizer checks only what the allocator gives: under it every block
// comes from malloc.
#if defined(__SANITIZE_ADDRESS__)
#define VELISK_MAPPED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELISK_MAPPED_BLOCKS 0
#endif
#endif
#if !defined(VELISK_MAPPED_BLOCKS) && defined(__linux__)
#define VELISK_MAPPED_BLOCKS 1
#endif
#if !defined(VELISK_MAPPED_BLOCKS)
#define VELISK_MAPPED_BLOCKS 0
#endif

#if VELISK_MAPPED_BLOCKS
#include <sys/mman.h>
#endif

namespace velisk::mapping {

MemoryBlock::MemoryBlock(std::size_t bytes, bool zeroed, bool secret) : secret_(secret) {
  if (bytes == 0) return;
#if VELISK_MAPPED_BLOCKS
  if (bytes >= kLargeBlock) {
    // Whole huge pages, from the blocks that earlier tables and runs gave back when there are.
    if (const memory::BigBlock b = memory::take_big_block(bytes); b.data != nullptr) {
      if (b.fresh) {
#ifdef MADV_POPULATE_WRITE
        // A hint: without it the block is backed on first touch.
        (void)madvise(b.data, b.size, MADV_POPULATE_WRITE);
#endif
      } else if (zeroed) {
        std::memset(b.data, 0, bytes);
      }
      data_ = b.data;
      size_ = b.size;
      mapped_ = true;
      return;
    }
  }
#endif
  data_ = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (!data_) throw std::bad_alloc();
  size_ = bytes;
}

MemoryBlock::~MemoryBlock() {
  if (!data_) return;
  if (secret_) wipe_bytes(data_, size_);
#if VELISK_MAPPED_BLOCKS
  if (mapped_) {
    (void)memory::give_back_big_block(data_);
    return;
  }
#endif
  std::free(data_);
}

}  // namespace velisk::mapping
