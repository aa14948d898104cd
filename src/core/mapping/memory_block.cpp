#include "core/mapping/memory_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/memory/huge_pages.h"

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
namespace {

#if VELISK_MAPPED_BLOCKS
constexpr std::size_t kHugePage = memory::kHugePageBytes;

// A mapping of `size` bytes (a multiple of kHugePage) aligned on a huge page,
// so that the kernel can back it with huge pages only; null when refused.
void* map_huge(std::size_t size) {
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (const std::size_t tail = kHugePage - (aligned - start); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* p = reinterpret_cast<void*>(aligned);
  // Both are hints: without them the block is still valid memory.
  memory::advise_huge_pages(p, size);
#ifdef MADV_POPULATE_WRITE
  (void)madvise(p, size, MADV_POPULATE_WRITE);
#endif
  return p;
}

// Single huge pages given back, kept for the next blocks of that size: the
// chunks and the smaller slot arrays of the next table (the next run) take
// them without faulting fresh memory in again. Bounded, the rest is unmapped.
class HugePagePool {
 public:
  static constexpr std::size_t kMaxKept = 32;

  // Keeping a page then never allocates, as a destructor requires.
  HugePagePool() { kept_.reserve(kMaxKept); }
  void* take() {
    const std::lock_guard lock(mutex_);
    if (kept_.empty()) return nullptr;
    void* p = kept_.back();
    kept_.pop_back();
    return p;
  }
  bool keep(void* p) {
    const std::lock_guard lock(mutex_);
    if (kept_.size() >= kMaxKept) return false;
    kept_.push_back(p);
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<void*> kept_;
};

// Never destroyed: blocks of tables that outlive it at exit still come back to it.
HugePagePool& pool() {
  static HugePagePool& instance = *new HugePagePool;
  return instance;
}
#endif

}  // namespace

MemoryBlock::MemoryBlock(std::size_t bytes, bool zeroed) {
  if (bytes == 0) return;
#if VELISK_MAPPED_BLOCKS
  if (bytes >= kLargeBlock) {
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (size == kHugePage) {
      if (void* p = pool().take()) {
        if (zeroed) std::memset(p, 0, bytes);
        data_ = p;
        size_ = size;
        mapped_ = true;
        return;
      }
    }
    if (void* p = map_huge(size)) {
      data_ = p;
      size_ = size;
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
#if VELISK_MAPPED_BLOCKS
  if (mapped_) {
    if (size_ != kHugePage || !pool().keep(data_)) munmap(data_, size_);
    return;
  }
#endif
  std::free(data_);
}

}  // namespace velisk::mapping
