#include "core/memory/huge_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velisk::memory {
namespace {

// The hint never changes a byte, whether the range holds whole huge pages,
// only part of one, or nothing at all.
TEST(MemoryHugePages, AdviceKeepsEveryByte) {
  std::vector<char> block(3 * kHugePageBytes + 4096);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  const std::vector<char> before = block;
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{4095}}) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, kHugePageBytes, 3 * kHugePageBytes}) {
      advise_huge_pages(block.data() + offset, size);
      ASSERT_EQ(std::memcmp(block.data(), before.data(), block.size()), 0) << offset << " " << size;
    }
  }
  advise_huge_pages(nullptr, 3 * kHugePageBytes);  // nothing to advise
}

}  // namespace
}  // namespace velisk::memory
