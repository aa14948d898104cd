#include "core/memory/free_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory/big_blocks.h"
#include "core/memory/huge_pages.h"

namespace velisk::memory {
namespace {

// Resident bytes of this process, from the kernel's count of its pages.
std::size_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return read == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Freed blocks in the middle of malloc's heap stay resident until their
// pages are handed back; the call hands them back and leaves the blocks
// still in use as they were.
TEST(MemoryFreePages, FreedHeapPagesLeaveTheMemoryInUse) {
  // The sanitizers' allocators keep freed memory their own way.
  const BigBlock probe = take_big_block(kHugePageBytes);
  if (probe.data == nullptr) GTEST_SKIP() << "built with another allocator";
  ASSERT_TRUE(give_back_big_block(probe.data));

  constexpr std::size_t kBlock = std::size_t{64} << 10;  // well below malloc's own mapping threshold
  constexpr std::size_t kBlocks = 768;                   // 48 MiB
  std::vector<char*> freed;
  freed.reserve(kBlocks);
  for (std::size_t i = 0; i < kBlocks; ++i) {
    freed.push_back(static_cast<char*>(std::malloc(kBlock)));
    ASSERT_NE(freed.back(), nullptr);
    std::memset(freed.back(), 0x3c, kBlock);
  }
  // A block in use after them, so that they do not end the heap (malloc
  // gives back the heap's free end by itself).
  char* kept = static_cast<char*>(std::malloc(kBlock));
  ASSERT_NE(kept, nullptr);
  std::memset(kept, 0x5a, kBlock);
  for (char* p : freed) std::free(p);

  const std::size_t before = resident_bytes();
  return_free_heap_pages();
  const std::size_t after = resident_bytes();
  EXPECT_LT(after + kBlocks * kBlock / 2, before) << "resident before " << before << ", after " << after;
  for (std::size_t i = 0; i < kBlock; ++i) ASSERT_EQ(kept[i], 0x5a);
  std::free(kept);
}

}  // namespace
}  // namespace velisk::memory
