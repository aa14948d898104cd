#include "core/memory/big_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "core/memory/huge_pages.h"

namespace velisk::memory {
namespace {

struct Pages {
  void* start = nullptr;
  std::size_t length = 0;
};

// The whole pages inside a big buffer: its ends may share a page with other
// memory, which is left alone. Empty below kPrefaultMinBytes.
Pages whole_pages(void* data, std::size_t size) {
  static const std::uintptr_t page = [] {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  if (data == nullptr || size < kPrefaultMinBytes) return {};
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + size) & ~(page - 1);
  if (last <= first) return {};
  return {reinterpret_cast<void*>(first), last - first};
}

}  // namespace

void prefault(void* data, std::size_t size) noexcept {
  const Pages p = whole_pages(data, size);
  if (p.length == 0) return;
  advise_huge_pages(p.start, p.length);
#if defined(MADV_POPULATE_WRITE)
  // Backs every page as a write would, but keeps what the pages hold. A
  // refusal (an older system, or no memory to spare now) leaves the pages
  // to be backed on first touch, where a lack of memory shows as it always did.
  (void)::madvise(p.start, p.length, MADV_POPULATE_WRITE);
#endif
}

void reserve_prefaulted(std::string& s, std::size_t capacity) {
  s.reserve(capacity);
  prefault(s.data() + s.size(), s.capacity() - s.size());
}

void reserve_large_pages(std::string& s, std::size_t capacity) {
  s.reserve(capacity);
  const Pages p = whole_pages(s.data() + s.size(), s.capacity() - s.size());
  advise_huge_pages(p.start, p.length);
}

}  // namespace velisk::memory
