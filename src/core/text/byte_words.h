#pragma once
// Eight bytes at a time: the masks and the load that word-wide byte tests use.
// A mask repeats one byte value in every byte of the word; times a byte value
// b, kEachByte gives b in every byte.
#include <cstdint>
#include <cstring>

namespace velisk::text {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;  // bit 7 of every byte
inline constexpr std::uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7FULL;  // bits 0 to 6 of every byte

// The same masks over four bytes.
inline constexpr std::uint32_t kEachByte32 = 0x01010101u;
inline constexpr std::uint32_t kHighBits32 = 0x80808080u;

// The eight bytes at p as one word, in memory order, at any alignment.
inline std::uint64_t load_word(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace velisk::text
