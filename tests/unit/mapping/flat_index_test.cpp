/*
 * Exercises the containers under the mapping indexes: a string store read back through positions,
 * hashed maps and sets over strings or fixed-size keys, an append-only array and raw memory
 * blocks. The copy tests fill a container, copy it, change source and copy separately and check
 * that neither sees what the other added. The hashed containers here are all built from one
 * constant key. Reads come after the later additions, so that a position or slot which did not
 * survive growth shows up as a wrong value.
 */
#include "core/mapping/flat_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velisk::mapping {
namespace {

const HashKey kKey{0x0123456789abcdefULL, 0xfedcba9876543210ULL};

// A string of `n` bytes that tells its index apart.
std::string text_of(std::size_t i, std::size_t n) {
  // The fill letter repeats every 26 strings, so the index written over the start does the telling
  // apart: i = 27 and n = 5 give "27bbb". A tag longer than the string is cut, i = 12 and n = 1
  // giving "1", and n = 0 gives an empty string.
  std::string s(n, static_cast<char>('a' + i % 26));
  const std::string tag = std::to_string(i);
  std::copy_n(tag.begin(), std::min(tag.size(), n), s.begin());
  return s;
}

TEST(StringStoreTest, StringsOfEverySizeComeBackAcrossChunks) {
  // Empty, one-byte and two-byte lengths, chunk-filling sizes and strings
  // long enough for a chunk of their own, over several MiB.
  const std::size_t sizes[] = {0, 1, 127, 128, 3000, 16383, 16384, 70000, 600000, 2100000, 5};
  StringStore store;
  std::vector<std::pair<StringStore::Pos, std::string>> added;
  // One round adds about 2.8 MB, so four rounds pass 11 MB. The closing 5 puts a short string
  // right behind a very long one.
  for (std::size_t round = 0; round < 4; ++round)
    for (std::size_t n : sizes) {
      std::string s = text_of(added.size(), n);
      // std::move is only a cast here; the string is moved from inside emplace_back, once both
      // arguments are evaluated, so add still reads the whole text.
      added.emplace_back(store.add(s), std::move(s));
    }
  const StringStore::Pos tagged = store.add("key", 0xA1B2C3D4u);
  const StringStore::Pos pair = store.add_pair("CLIENT_1", "");
  // Checked only after the last addition: positions handed out early must outlive all later
  // growth.
  for (const auto& [pos, s] : added) ASSERT_EQ(store.get(pos), s) << s.size();
  EXPECT_EQ(store.get_tagged(tagged), (std::pair<std::string_view, std::uint32_t>{"key", 0xA1B2C3D4u}));
  EXPECT_EQ(store.get_pair(pair), (std::pair<std::string_view, std::string_view>{"CLIENT_1", ""}));
}

TEST(StringStoreTest, ACopyKeepsPositionsAndGrowsApart) {
  StringStore a;
  std::vector<StringStore::Pos> before;
  for (std::size_t i = 0; i < 40000; ++i) before.push_back(a.add(text_of(i, 1 + i % 90)));
  StringStore b = a;
  std::vector<StringStore::Pos> in_a, in_b;
  for (std::size_t i = 0; i < 40000; ++i) {
    // The stores grow in turn with texts of different lengths. If both still wrote into one shared
    // chunk, one text would land over the other and the reads below would fail.
    in_a.push_back(a.add("a" + std::to_string(i)));
    in_b.push_back(b.add("bb" + std::to_string(i)));
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(a.get(before[i]), text_of(i, 1 + i % 90));
    ASSERT_EQ(b.get(before[i]), text_of(i, 1 + i % 90));
  }
  for (std::size_t i = 0; i < in_a.size(); ++i) {
    ASSERT_EQ(a.get(in_a[i]), "a" + std::to_string(i));
    ASSERT_EQ(b.get(in_b[i]), "bb" + std::to_string(i));
  }
}

TEST(StringMapTest, FindOrInsertMakesAValueOnlyForANewKey) {
  StringMap map(kKey);
  int made = 0;
  auto make = [&] {
    ++made;
    return std::string_view("CLIENT_1");
  };
  EXPECT_EQ(map.find_or_insert("Jean", make), (std::pair<std::string_view, bool>{"CLIENT_1", true}));
  // The key is known by now, so the answer must be the stored CLIENT_1 and not this maker's
  // CLIENT_2.
  EXPECT_EQ(map.find_or_insert("Jean", [] { return std::string_view("CLIENT_2"); }),
            (std::pair<std::string_view, bool>{"CLIENT_1", false}));
  EXPECT_EQ(made, 1);
  // One announced key serves two inserts: the first fills it, the second is refused. Values need
  // not be unique, as Jean holds CLIENT_1 too.
  const HashedKey jeanne = map.announce("Jeanne");
  EXPECT_TRUE(map.insert(jeanne, "CLIENT_1"));
  EXPECT_FALSE(map.insert(jeanne, "CLIENT_3"));
  EXPECT_EQ(map.find("Jeanne"), "CLIENT_1");
  EXPECT_EQ(map.size(), 2u);
}

// Past the first chunks and slot arrays, into blocks of huge pages and over
// several rehashes; a copy then changes apart from its source.
TEST(StringIndexTest, ManyKeysSurviveGrowthAndCopies) {
  constexpr std::size_t kKeys = 300000;
  StringMap map(kKey);
  StringSet set(kKey);
  for (std::size_t i = 0; i < kKeys; ++i) {
    // Three neighbouring keys share a value: k3, k4 and k5 all hold v1.
    ASSERT_TRUE(map.insert("k" + std::to_string(i), "v" + std::to_string(i / 3)));
    ASSERT_TRUE(set.insert("s" + std::to_string(i)));
  }
  StringMap map_copy = map;
  StringSet set_copy = set;
  // The map changes in its copy and the set in its source, so separation is checked in both
  // directions.
  EXPECT_TRUE(map_copy.insert("only in the copy", "x"));
  EXPECT_TRUE(set.insert("only in the source"));
  EXPECT_FALSE(map.contains("only in the copy"));
  EXPECT_FALSE(set_copy.contains("only in the source"));
  for (std::size_t i = 0; i < kKeys; ++i) {
    ASSERT_EQ(map.find("k" + std::to_string(i)), "v" + std::to_string(i / 3));
    ASSERT_EQ(map_copy.find("k" + std::to_string(i)), "v" + std::to_string(i / 3));
    ASSERT_TRUE(set_copy.contains("s" + std::to_string(i)));
    ASSERT_FALSE(set.insert("s" + std::to_string(i)));
  }
  EXPECT_FALSE(map.contains("k" + std::to_string(kKeys)));
  EXPECT_EQ(map.size(), kKeys);
  EXPECT_EQ(map_copy.size(), kKeys + 1);
  EXPECT_EQ(set.size(), kKeys + 1);
}

TEST(AppendOnlyArrayTest, ACopySharesSealedChunksAndGrowsApart) {
  AppendOnlyArray<std::uint64_t, 64> a;
  for (std::uint64_t i = 0; i < 1000; ++i) a.push_back(i);
  AppendOnlyArray<std::uint64_t, 64> b = a;
  for (std::uint64_t i = 0; i < 100; ++i) {
    // Both arrays fill the same indexes 1000 to 1099 with different values, so a shared tail would
    // show 20000s in a.
    a.push_back(10000 + i);
    b.push_back(20000 + i);
  }
  ASSERT_EQ(a.size(), 1100u);
  ASSERT_EQ(b.size(), 1100u);
  for (std::uint64_t i = 0; i < 1000; ++i) ASSERT_EQ(a[i], i);
  for (std::uint64_t i = 0; i < 100; ++i) {
    ASSERT_EQ(a[1000 + i], 10000 + i);
    ASSERT_EQ(b[1000 + i], 20000 + i);
  }
  b.clear();
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(a.back(), 10099u);
}

TEST(FixedMapTest, FirstValueWinsAndCopiesChangeApart) {
  FixedMap<std::uint32_t, std::uint32_t> a(kKey);
  // Keys are multiples of 7 up to 699993, which leaves 3 free for the copy below and gives key 7
  // the value 1.
  for (std::uint32_t i = 0; i < 100000; ++i) ASSERT_TRUE(a.insert(i * 7, i));
  EXPECT_FALSE(a.insert(7, 99));
  FixedMap<std::uint32_t, std::uint32_t> b = a;
  EXPECT_TRUE(b.insert(3, 3));
  EXPECT_EQ(a.find(3), nullptr);
  ASSERT_NE(b.find(7), nullptr);
  EXPECT_EQ(*b.find(7), 1u);
  b.clear();
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.find(7), nullptr);
  EXPECT_EQ(a.size(), 100000u);
}

TEST(FixedMapTest, RoomMadeAheadTakesTheKeysWithoutGrowingAndKeepsThoseIn) {
  FixedMap<std::uint32_t, std::uint32_t> m(kKey);
  for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_TRUE(m.insert(i, i + 1));
  // The argument is a total, so the 1000 keys already in are counted: 51000, just what the next
  // loop reaches.
  m.reserve(m.size() + 50000);
  const std::size_t capacity = m.capacity();
  for (std::uint32_t i = 1000; i < 51000; ++i) ASSERT_TRUE(m.insert(i, i + 1));
  EXPECT_EQ(m.capacity(), capacity);
  for (std::uint32_t i = 0; i < 51000; ++i) {
    ASSERT_NE(m.find(i), nullptr) << i;
    EXPECT_EQ(*m.find(i), i + 1);
  }
  // Room it has already is left as it is.
  m.reserve(10);
  EXPECT_EQ(m.capacity(), capacity);
  FixedSet<std::uint64_t> empty(kKey);
  empty.reserve(0);
  EXPECT_FALSE(empty.contains(1));
}

// A huge page handed back and taken again for a zero-filled block.
TEST(MemoryBlockTest, ZeroedBlocksAreZeroEvenOnReusedMemory) {
  for (const std::size_t bytes : {std::size_t{100}, MemoryBlock::kLargeBlock, std::size_t{2} << 20}) {
    {
      // The inner scope frees this block before the next is made, so memory full of 0xFF may be
      // handed out again. The fill covers size(), which can exceed the bytes asked for.
      MemoryBlock dirty(bytes, false);
      ASSERT_GE(dirty.size(), bytes);
      std::memset(dirty.data(), 0xFF, dirty.size());
    }
    const MemoryBlock clean(bytes, true);
    ASSERT_GE(clean.size(), bytes);
    const auto* p = static_cast<const unsigned char*>(clean.data());
    EXPECT_TRUE(std::all_of(p, p + bytes, [](unsigned char c) { return c == 0; })) << bytes;
  }
}

}  // namespace
}  // namespace velisk::mapping
