#pragma once
// IPv4 octet substitution tables shared by every thread that derives
// addresses for one seed. A table follows from the seed, its position and the
// original octets before it alone; the threads that work out address hints
// ahead of the table's own thread would otherwise each build the same tables
// (one 256-entry shuffle from a keyed stream of about 1 KB) in caches of
// their own. Tables are only ever added: a reader finds one complete or not
// at all. When it is full, a table is built for the one look-up and not
// kept, with the same result.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/mapping/keyed_derivation.h"

namespace velisk {

using OctetTable = std::array<std::uint8_t, 256>;

// The octets that stay as they are: at position 0 the values 0, 127 and 255,
// at position 3 the values 0 and 255.
// Inline: every octet of every IPv4 address asks.
inline bool keeps_octet(std::size_t position, std::uint8_t v) {
  return (position == 0 && (v == 0 || v == 127 || v == 255)) || (position == 3 && (v == 0 || v == 255));
}

// The table of one position (0 to 3) under the original octets before it,
// built from the keyed stream.
OctetTable build_octet_table(const Seed& seed, std::size_t position, std::span<const std::uint8_t> prefix);
// The key of that table: the position in the low byte, then the prefix's octets.
std::uint32_t octet_table_key(std::size_t position, std::span<const std::uint8_t> prefix);

class OctetTableCache {
 public:
  // Room for `capacity` tables (256 bytes each, taken as they are added).
  explicit OctetTableCache(const Seed& seed, std::size_t capacity = std::size_t{1} << 17);
  OctetTableCache(const OctetTableCache&) = delete;
  OctetTableCache& operator=(const OctetTableCache&) = delete;

  const Seed& seed() const { return seed_; }
  // The octet's substitute at `position` under `prefix`; safe from any thread.
  std::uint8_t map(std::size_t position, std::span<const std::uint8_t> prefix, std::uint8_t octet);
  std::size_t size() const { return std::min(used_.load(std::memory_order_relaxed), capacity_); }
  // Starts fetching the slot that map() reads first for `position` under
  // `prefix`: the last octet's table is rarely in the cache, and its slot
  // comes in while the first octets are mapped.
  void prefetch(std::size_t position, std::span<const std::uint8_t> prefix) const {
    __builtin_prefetch(&slots_[first_slot(octet_table_key(position, prefix))]);
  }

  // The cache of a seed shared by the threads that ask for it with that seed
  // while one of them holds it: each thread keeps the one of the seed it met
  // last, so that a run's threads share one and it goes with them.
  static OctetTableCache& for_this_thread(const Seed& seed);
  // Lets go of this thread's cache: once every thread that held it did, its
  // tables (up to 32 MiB) are freed. The next look-up builds a new one.
  static void drop_for_this_thread() noexcept;

 private:
  std::size_t first_slot(std::uint32_t key) const {
    return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ULL) >> 40) & slot_mask_;
  }

  Seed seed_;
  std::size_t capacity_;
  std::size_t slot_mask_;
  // Each slot: 0 while empty, else the key in the high half and the table's
  // index + 1 in the low half, set once the table is written.
  std::unique_ptr<std::atomic<std::uint64_t>[]> slots_;
  std::unique_ptr<OctetTable[]> tables_;
  std::atomic<std::size_t> used_{0};
};

}  // namespace velisk
