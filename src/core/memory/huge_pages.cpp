/*
 * Rounds a range inward to 2 MiB boundaries for a hint whose result is dropped, and faults pages
 * in by writing to them.
 */
#include "core/memory/huge_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>

namespace velisk::memory {

void advise_huge_pages(void* data, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (data == nullptr) return;
  constexpr std::uintptr_t kHuge = kHugePageBytes;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // From 0x300000 with 0x500000 bytes, first is 0x400000 and last 0x800000, so 4 MiB is advised.
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void touch_pages(void* data, std::size_t size) noexcept {
  constexpr std::size_t kPage = 4096;
  // Volatile keeps the compiler from dropping the stores; each one overwrites a byte the buffer
  // held.
  auto* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t at = 0; at < size; at += kPage) bytes[at] = 0;
}

}  // namespace velisk::memory
