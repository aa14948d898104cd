#include "core/pseudonyms/octet_table_cache.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "core/memory/thread_owned.h"

namespace velisk {
namespace {

// x % m for the shuffle's divisors (2 to 256) without a division: with
// M = ceil(2^64 / m), the low 64 bits of M * x times m, shifted down by 64,
// are exactly x % m for every 32-bit x.
struct SmallModuli {
  std::uint64_t m[257] = {};
  constexpr SmallModuli() {
    for (std::uint64_t d = 2; d <= 256; ++d) m[d] = ~std::uint64_t{0} / d + 1;
  }
};
constexpr SmallModuli kSmallModuli;

__extension__ using Wide = unsigned __int128;

inline std::uint32_t mod_small(std::uint32_t x, std::uint32_t m) {
  const std::uint64_t low = kSmallModuli.m[m] * x;
  return static_cast<std::uint32_t>((static_cast<Wide>(low) * m) >> 64);
}

}  // namespace

std::uint32_t octet_table_key(std::size_t position, std::span<const std::uint8_t> prefix) {
  std::uint32_t k = static_cast<std::uint32_t>(position);
  for (std::size_t i = 0; i < prefix.size(); ++i) k |= static_cast<std::uint32_t>(prefix[i]) << (8 * (i + 1));
  return k;
}

OctetTable build_octet_table(const Seed& seed, std::size_t position, std::span<const std::uint8_t> prefix) {
  std::uint8_t values[256];
  std::size_t n = 0;
  for (unsigned v = 0; v < 256; ++v)
    if (!keeps_octet(position, static_cast<std::uint8_t>(v))) values[n++] = static_cast<std::uint8_t>(v);
  std::uint8_t shuffled[256];
  std::copy(values, values + n, shuffled);
  KeyedStream stream(seed, "ip4");
  stream.update_byte(static_cast<std::uint8_t>(position));
  stream.update(prefix.data(), prefix.size());
  // Every draw of the shuffle read at once: one call to the stream, not one a draw.
  std::uint8_t draws[4 * 256];
  stream.read(draws, 4 * (n - 1));
  const std::uint8_t* d = draws;
  for (std::size_t m = n; m >= 2; --m, d += 4) {
    const std::uint32_t word = static_cast<std::uint32_t>(d[0]) | (static_cast<std::uint32_t>(d[1]) << 8) |
                               (static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    const std::size_t j = mod_small(word, static_cast<std::uint32_t>(m));
    std::swap(shuffled[m - 1], shuffled[j]);
  }
  OctetTable t;
  for (unsigned x = 0; x < 256; ++x) t[x] = static_cast<std::uint8_t>(x);
  for (std::size_t k = 0; k < n; ++k) t[values[k]] = shuffled[k];
  return t;
}

OctetTableCache::OctetTableCache(const Seed& seed, std::size_t capacity)
    : seed_(seed),
      capacity_(std::max<std::size_t>(capacity, 1)),
      slot_mask_(std::bit_ceil(2 * capacity_) - 1),
      slots_(new std::atomic<std::uint64_t>[slot_mask_ + 1]()),
      // Left unwritten: only the pages of the tables added are taken.
      tables_(std::make_unique_for_overwrite<OctetTable[]>(capacity_)) {}

std::uint8_t OctetTableCache::map(std::size_t position, std::span<const std::uint8_t> prefix, std::uint8_t octet) {
  if (keeps_octet(position, octet)) return octet;
  const std::uint32_t key = octet_table_key(position, prefix);
  const std::size_t start = first_slot(key);
  // Slots are never emptied: an empty one ends the search.
  for (std::size_t i = start;; i = (i + 1) & slot_mask_) {
    const std::uint64_t s = slots_[i].load(std::memory_order_acquire);
    if (s == 0) break;
    if ((s >> 32) == key) return tables_[(s & 0xFFFFFFFFu) - 1][octet];
  }
  const OctetTable t = build_octet_table(seed_, position, prefix);
  const std::size_t index = used_.fetch_add(1, std::memory_order_relaxed);
  if (index >= capacity_) return t[octet];
  tables_[index] = t;
  const std::uint64_t entry = (std::uint64_t{key} << 32) | (index + 1);
  // Twice as many slots as tables: there is always an empty one further on.
  for (std::size_t i = start;; i = (i + 1) & slot_mask_) {
    std::uint64_t seen = 0;
    if (slots_[i].compare_exchange_strong(seen, entry, std::memory_order_acq_rel, std::memory_order_acquire)) break;
    if ((seen >> 32) == key) break;  // another thread's table, the same one, came first
  }
  return t[octet];
}

namespace {
memory::ThreadOwned<std::shared_ptr<OctetTableCache>>& thread_caches() {
  static memory::ThreadOwned<std::shared_ptr<OctetTableCache>> owned;
  return owned;
}
}  // namespace

OctetTableCache& OctetTableCache::for_this_thread(const Seed& seed) {
  std::shared_ptr<OctetTableCache>& mine = thread_caches().get();
  if (mine && mine->seed() == seed) return *mine;
  static std::mutex lock;
  static std::weak_ptr<OctetTableCache> latest;
  std::lock_guard<std::mutex> hold(lock);
  auto shared = latest.lock();
  if (!shared || shared->seed() != seed) {
    shared = std::make_shared<OctetTableCache>(seed);
    latest = shared;
  }
  mine = std::move(shared);
  return *mine;
}

void OctetTableCache::drop_for_this_thread() noexcept {
  if (auto* mine = thread_caches().find(); mine != nullptr) mine->reset();
}

}  // namespace velisk
