#pragma once
// The hint that memory may be backed by huge pages (2 MiB): fewer pages to
// fault in, and fewer misses in the address translation for tables read at
// random. A hint only: memory is the same valid memory without it.
#include <cstddef>

namespace velisk::memory {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Tells the system that the whole huge pages inside [data, data + size) may
// be backed by huge pages. The ends, which may share a page with other
// memory, are left alone; a range that holds no whole huge page, or a system
// without the hint, is left as it is.
void advise_huge_pages(void* data, std::size_t size) noexcept;

// Writes a zero at each 4 KiB of [data, data + size): the pages are faulted
// in now, by the calling thread. Several threads touching parts of a large
// buffer fault it in faster than the one that fills it later would.
void touch_pages(void* data, std::size_t size) noexcept;

}  // namespace velisk::memory
