#include "core/memory/big_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/huge_pages.h"

namespace velisk::memory {
namespace {

bool keeping() {
  const BigBlock probe = take_big_block(kHugePageBytes);
  if (probe.data == nullptr) return false;  // built without the keeper (e.g. under AddressSanitizer)
  EXPECT_TRUE(give_back_big_block(probe.data));
  return true;
}

// A block given back is handed out again, whole or cut, and every byte of
// it is usable; an address the keeper never gave is refused.
TEST(MemoryBigBlocks, GivenBackBlocksAreReused) {
  if (!keeping()) GTEST_SKIP() << "no keeper in this build";
  release_kept_big_blocks();
  EXPECT_EQ(kept_big_block_bytes(), 0u);
  const std::size_t size = 6 * kHugePageBytes;
  const BigBlock a = take_big_block(size - 100);
  ASSERT_NE(a.data, nullptr);
  EXPECT_EQ(a.size, size);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data) % kHugePageBytes, 0u);
  std::memset(a.data, 0x5a, a.size);
  ASSERT_TRUE(give_back_big_block(a.data));
  EXPECT_FALSE(give_back_big_block(a.data));  // not out any more
  EXPECT_EQ(kept_big_block_bytes(), size);

  // The kept block is cut to what is asked, and the rest still kept.
  const BigBlock b = take_big_block(2 * kHugePageBytes);
  const BigBlock c = take_big_block(4 * kHugePageBytes);
  ASSERT_NE(b.data, nullptr);
  ASSERT_NE(c.data, nullptr);
  EXPECT_FALSE(b.fresh);
  EXPECT_FALSE(c.fresh);
  EXPECT_EQ(b.data, a.data);
  EXPECT_EQ(static_cast<char*>(c.data), static_cast<char*>(a.data) + 2 * kHugePageBytes);
  std::memset(b.data, 1, b.size);
  std::memset(c.data, 2, c.size);

  // Given back, the pieces join again and serve a request of the whole.
  ASSERT_TRUE(give_back_big_block(b.data));
  ASSERT_TRUE(give_back_big_block(c.data));
  const BigBlock whole = take_big_block(size);
  EXPECT_EQ(whole.data, a.data);
  EXPECT_FALSE(whole.fresh);
  ASSERT_TRUE(give_back_big_block(whole.data));

  // Larger than anything kept: the largest kept block grows.
  const BigBlock d = take_big_block(16 * kHugePageBytes);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(d.size, 16 * kHugePageBytes);
  std::memset(d.data, 3, d.size);
  ASSERT_TRUE(give_back_big_block(d.data));
  release_kept_big_blocks();
  EXPECT_EQ(kept_big_block_bytes(), 0u);

  int local = 0;
  EXPECT_FALSE(give_back_big_block(&local));
  EXPECT_FALSE(give_back_big_block(nullptr));
}

// Big strings and lists go through the keeper: the memory of one given back
// serves the next, and what they hold is what was written.
TEST(MemoryBigBlocks, BigAllocationsTakeKeptBlocks) {
  if (!keeping()) GTEST_SKIP() << "no keeper in this build";
  release_kept_big_blocks();
  const void* first = nullptr;
  {
    std::string s(kBigBlockBytes + 1, 'a');
    first = s.data();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % kHugePageBytes, 0u);
  }
  std::vector<std::uint32_t> v(kBigBlockBytes / sizeof(std::uint32_t) + 5);
  EXPECT_EQ(static_cast<const void*>(v.data()), first);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint32_t>(i);
  EXPECT_EQ(v.back(), v.size() - 1);
  std::string small(100, 'b');  // small ones stay with malloc
  EXPECT_FALSE(give_back_big_block(small.data()));
}

}  // namespace
}  // namespace velisk::memory
