#include "core/memory/big_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velisk::memory {
namespace {

// Backing a buffer's pages must never change what it holds, whatever its
// size and however it starts and ends against the pages.
TEST(MemoryBigBuffer, PrefaultKeepsEveryByte) {
  const std::size_t big = kPrefaultMinBytes + 3 * 4096 + 123;
  std::vector<char> block(big + 64);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  const std::vector<char> before = block;
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{63}}) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, kPrefaultMinBytes, big}) {
      prefault(block.data() + offset, size);
      ASSERT_EQ(std::memcmp(block.data(), before.data(), block.size()), 0) << offset << " " << size;
    }
  }
  prefault(nullptr, big);  // nothing to back
}

TEST(MemoryBigBuffer, ReserveKeepsTheTextAndGivesTheRoom) {
  for (const std::size_t capacity : {std::size_t{40}, kPrefaultMinBytes + 5}) {
    const std::string text = "d\u00e9j\u00e0 l\u00e0";
    std::string s = text;
    reserve_prefaulted(s, capacity);
    EXPECT_EQ(s, text);
    EXPECT_GE(s.capacity(), capacity);
    const char* const data = s.data();
    s.resize(capacity, 'x');  // fills the room without moving the text
    EXPECT_EQ(s.data(), data);
    EXPECT_EQ(s.substr(0, text.size()), text);
    EXPECT_EQ(s.back(), 'x');
  }
}

TEST(MemoryBigBuffer, LargePagesKeepTheTextAndGiveTheRoom) {
  for (const std::size_t capacity : {std::size_t{40}, kPrefaultMinBytes + 5}) {
    std::string s = "abc";
    reserve_large_pages(s, capacity);
    EXPECT_EQ(s, "abc");
    EXPECT_GE(s.capacity(), capacity);
    s.append(capacity - 3, 'y');
    EXPECT_EQ(s.substr(0, 4), "abcy");
    EXPECT_EQ(s.size(), capacity);
  }
}

}  // namespace
}  // namespace velisk::memory
