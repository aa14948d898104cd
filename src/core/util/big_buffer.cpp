#include "core/util/big_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace velisk::util {
namespace {

std::uintptr_t page_size() {
  static const std::uintptr_t size = [] {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  return size;
}

}  // namespace

void prefault(void* data, std::size_t size) noexcept {
  if (data == nullptr || size < kPrefaultMinBytes) return;
  // Only whole pages of the buffer itself: the ends may share a page with
  // other memory, which is left alone.
  const std::uintptr_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + size) & ~(page - 1);
  if (last <= first) return;
  void* const start = reinterpret_cast<void*>(first);
  const std::size_t length = last - first;
#if defined(MADV_HUGEPAGE)
  // A hint only: fewer, larger pages to back and to map.
  (void)::madvise(start, length, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
  // Backs every page as a write would, but keeps what the pages hold. A
  // refusal (an older system, or no memory to spare now) leaves the pages
  // to be backed on first touch, where a lack of memory shows as it always did.
  (void)::madvise(start, length, MADV_POPULATE_WRITE);
#endif
}

void reserve_prefaulted(std::string& s, std::size_t capacity) {
  s.reserve(capacity);
  prefault(s.data() + s.size(), s.capacity() - s.size());
}

}  // namespace velisk::util
