#include "core/memory/big_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "core/memory/huge_pages.h"

// The sanitizers check only what their own allocators give (and define
// operator new themselves): under them every allocation goes to malloc as usual.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELISK_BIG_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELISK_BIG_BLOCKS 0
#endif
#endif
#if !defined(VELISK_BIG_BLOCKS) && defined(__linux__)
#define VELISK_BIG_BLOCKS 1
#endif
#if !defined(VELISK_BIG_BLOCKS)
#define VELISK_BIG_BLOCKS 0
#endif

#if VELISK_BIG_BLOCKS
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>

#include <cstring>
#endif
#endif

namespace velisk::memory {

#if VELISK_BIG_BLOCKS
namespace {

constexpr std::size_t kHuge = kHugePageBytes;
constexpr std::size_t kMaxKeptBlocks = 64;

std::size_t round_up(std::size_t n) { return (n + kHuge - 1) & ~(kHuge - 1); }

// At most an eighth of the machine's memory stays kept, and never less
// than a few blocks' worth.
std::size_t kept_budget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return std::size_t{1} << 30;
  const std::size_t eighth = static_cast<std::size_t>(pages) / 8 * static_cast<std::size_t>(page);
  return eighth < (std::size_t{256} << 20) ? std::size_t{256} << 20 : eighth;
}

// An address range of `size` bytes aligned on a huge page; null when refused.
void* map_aligned(std::size_t size, int prot, int flags) {
  void* raw = ::mmap(nullptr, size + kHuge, prot, flags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHuge - 1) & ~(kHuge - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  if (const std::size_t tail = kHuge - (aligned - start); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  return reinterpret_cast<void*>(aligned);
}

// Reserved but not yet usable.
void* reserve_aligned(std::size_t size, int prot) {
  return map_aligned(size, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE);
}

void* map_fresh(std::size_t size) {
  void* p = map_aligned(size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS);
  if (p != nullptr) advise_huge_pages(p, size);
  return p;
}

struct Block {
  std::uintptr_t start = 0;
  std::size_t size = 0;
};

class Keeper {
 public:
  Keeper() : budget_(kept_budget()) {
    live_.reserve(64);
    kept_.reserve(kMaxKeptBlocks + 1);
  }

  BigBlock take(std::size_t bytes) {
    const std::size_t size = round_up(bytes < kHuge ? kHuge : bytes);
    if (size < bytes) return {};  // the size overflowed
    std::unique_lock lock(mutex_);
    BigBlock b = from_kept(size);
    if (b.data == nullptr) {
      lock.unlock();
      void* p = map_fresh(size);
      if (p == nullptr) return {};
      b = {p, size, true};
      lock.lock();
    }
    live_.push_back({reinterpret_cast<std::uintptr_t>(b.data), b.size});
    return b;
  }

  bool give_back(void* data) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    std::vector<Block> gone;
    {
      const std::lock_guard lock(mutex_);
      std::size_t i = 0;
      while (i < live_.size() && live_[i].start != start) ++i;
      if (i == live_.size()) return false;
      Block b = live_[i];
      live_[i] = live_.back();
      live_.pop_back();
      kept_bytes_ += b.size;
      // A block cut from a kept one joins what is left of it again, so that
      // the whole can serve a request as large as the one it first served.
      for (std::size_t k = 0; k < kept_.size();) {
        if (kept_[k].start + kept_[k].size == b.start || b.start + b.size == kept_[k].start) {
          b = {std::min(b.start, kept_[k].start), b.size + kept_[k].size};
          kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(k));
          k = 0;
        } else {
          ++k;
        }
      }
      // The newest block is kept; the oldest go past the bounds.
      kept_.push_back(b);
      while (!kept_.empty() && (kept_.size() > kMaxKeptBlocks || kept_bytes_ > budget_)) {
        gone.push_back(kept_.front());
        kept_bytes_ -= kept_.front().size;
        kept_.erase(kept_.begin());
      }
    }
    for (const Block& b : gone) ::munmap(reinterpret_cast<void*>(b.start), b.size);
    return true;
  }

  std::size_t kept_bytes() {
    const std::lock_guard lock(mutex_);
    return kept_bytes_;
  }

  void release_kept() {
    std::vector<Block> gone;
    {
      const std::lock_guard lock(mutex_);
      gone.swap(kept_);
      kept_.reserve(kMaxKeptBlocks + 1);
      kept_bytes_ = 0;
    }
    for (const Block& b : gone) ::munmap(reinterpret_cast<void*>(b.start), b.size);
  }

 private:
  // Under the lock. The smallest kept block that is large enough, cut to
  // the size asked (the rest stays kept); else the largest kept block, moved
  // to a range of the size asked, whose pages come with it.
  BigBlock from_kept(std::size_t size) {
    if (kept_.empty()) return {};
    std::size_t best = kept_.size();
    std::size_t largest = 0;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].size >= size && (best == kept_.size() || kept_[i].size < kept_[best].size)) best = i;
      if (kept_[i].size > kept_[largest].size) largest = i;
    }
    if (best != kept_.size()) {
      Block& k = kept_[best];
      const BigBlock b{reinterpret_cast<void*>(k.start), size, false};
      kept_bytes_ -= size;
      if (k.size == size) {
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
      } else {
        k.start += size;
        k.size -= size;
      }
      return b;
    }
    const Block k = kept_[largest];
    void* target = reserve_aligned(size, PROT_NONE);
    if (target == nullptr) return {};
    void* moved = ::mremap(reinterpret_cast<void*>(k.start), k.size, size, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
      ::munmap(target, size);
      return {};
    }
    // The grown part is new memory: readable and writable, and advised as the rest.
    void* grown = static_cast<char*>(moved) + k.size;
    (void)::mprotect(grown, size - k.size, PROT_READ | PROT_WRITE);
    advise_huge_pages(grown, size - k.size);
    kept_bytes_ -= k.size;
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(largest));
    return {moved, size, false};
  }

  std::mutex mutex_;
  std::size_t budget_;
  std::vector<Block> live_;
  std::vector<Block> kept_;  // oldest first
  std::size_t kept_bytes_ = 0;
};

#if defined(__GLIBC__)
// malloc raises its own threshold for mapping a block on its own each time
// such a block is freed, so that the next ones of that size come from its
// heaps and reuse their pages. The blocks from kBigBlockBytes up now come
// here and never show it a free: the threshold is set once, at start-up, to
// where the keeper takes over, and the heaps keep as much free memory as
// malloc itself would at its highest threshold (a run's lists of a few MiB
// reuse their pages instead of faulting in fresh ones on every thread). A
// setting of malloc's own made in the environment is left as it is.
struct MallocThresholds {
  MallocThresholds() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr) return;
    (void)::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBigBlockBytes));
    (void)::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  }
};
const MallocThresholds malloc_thresholds;
#endif

// Never destroyed: blocks freed at exit, after static destructors ran, still come back to it.
Keeper& keeper() {
  static Keeper& instance = *new Keeper;
  return instance;
}

}  // namespace

BigBlock take_big_block(std::size_t bytes) noexcept {
  try {
    return keeper().take(bytes);
  } catch (...) {  // the lists of blocks could not grow
    return {};
  }
}

bool give_back_big_block(void* data) noexcept {
  if (data == nullptr || (reinterpret_cast<std::uintptr_t>(data) & (kHuge - 1)) != 0) return false;
  try {
    return keeper().give_back(data);
  } catch (...) {
    return false;
  }
}

std::size_t kept_big_block_bytes() noexcept { return keeper().kept_bytes(); }

void release_kept_big_blocks() noexcept {
  try {
    keeper().release_kept();
  } catch (...) {  // NOLINT(bugprone-empty-catch): no room for the list, the blocks stay kept
  }
}

#else

BigBlock take_big_block(std::size_t) noexcept { return {}; }

bool give_back_big_block(void*) noexcept { return false; }

std::size_t kept_big_block_bytes() noexcept { return 0; }

void release_kept_big_blocks() noexcept {}

#endif

}  // namespace velisk::memory

#if VELISK_BIG_BLOCKS
// The program's allocations: big ones from the keeper, the rest from malloc
// as the standard library's own operator new does.
namespace {

void* allocate(std::size_t n) {
  if (n >= velisk::memory::kBigBlockBytes) {
    if (void* p = velisk::memory::take_big_block(n).data) return p;
  }
  for (;;) {
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_or_null(std::size_t n) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}

void release(void* p) noexcept {
  if (p != nullptr && !velisk::memory::give_back_big_block(p)) std::free(p);
}

// A size below the threshold never came from the keeper.
void release(void* p, std::size_t n) noexcept {
  if (n < velisk::memory::kBigBlockBytes)
    std::free(p);
  else
    release(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t n) noexcept { release(p, n); }
void operator delete[](void* p, std::size_t n) noexcept { release(p, n); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
#endif
