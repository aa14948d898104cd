#pragma once
// Hash indexes in flat arrays: strings packed one after another in chunks,
// open-addressing slots that refer to them by position. Copying an index
// copies its slot array and shares the sealed string chunks, which nobody
// writes to again: this is what keeps the per-run copy of a large mapping
// table cheap. The large arrays live in MemoryBlocks, which spare most of the
// cost of first touching fresh memory.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mapping/memory_block.h"

namespace velisk::mapping {

// Key of the keyed hash of every index of one table, drawn from the table's
// seed so that crafted values cannot pile up in one probe chain.
struct HashKey {
  std::uint64_t k0 = 0, k1 = 0;
  bool operator==(const HashKey&) const = default;
};

// SipHash-1-3 of the bytes, reduced to 32 bits.
std::uint32_t keyed_hash32(const HashKey& key, const void* data, std::size_t size);

// The keyed hash as the slots hold it: never 0, which marks an empty slot.
inline std::uint32_t slot_hash(const HashKey& key, const void* data, std::size_t size) {
  const std::uint32_t h = keyed_hash32(key, data, size);
  return h != 0 ? h : 1;
}

// A key with its hash in one index: hashed once, its slot fetched ahead of
// the lookup so that the fetches of several keys overlap.
struct HashedKey {
  std::string_view text;
  std::uint32_t hash = 0;
};

// The key as every string index of a table under `key` hashes it: it can be
// worked out away from the index, on another thread.
inline HashedKey hashed_key(const HashKey& key, std::string_view text) {
  return {text, slot_hash(key, text.data(), text.size())};
}

// Values appended one after another and never changed: full chunks of kChunk
// values are sealed and shared by every copy, only the chunk being filled
// (which grows as needed, so small arrays stay small) is copied.
template <class T, std::size_t kChunk>
class AppendOnlyArray {
  static_assert((kChunk & (kChunk - 1)) == 0, "chunk size must be a power of two");
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  AppendOnlyArray() = default;
  AppendOnlyArray(const AppendOnlyArray& other) : sealed_(other.sealed_), tail_size_(other.tail_size_) {
    if (tail_size_ == 0) return;
    tail_ = MemoryBlock(tail_size_ * sizeof(T), false);
    std::memcpy(tail_.data(), other.tail_.data(), tail_size_ * sizeof(T));
    tail_capacity_ = std::min(tail_.size() / sizeof(T), kChunk);
  }
  AppendOnlyArray& operator=(const AppendOnlyArray& other) {
    if (this != &other) *this = AppendOnlyArray(other);
    return *this;
  }
  AppendOnlyArray(AppendOnlyArray&& other) noexcept { swap(other); }
  AppendOnlyArray& operator=(AppendOnlyArray&& other) noexcept {
    AppendOnlyArray gone(std::move(other));
    swap(gone);
    return *this;
  }

  std::size_t size() const { return sealed_.size() * kChunk + tail_size_; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const {
    const std::size_t c = i / kChunk;
    const T* chunk = c < sealed_.size() ? static_cast<const T*>(sealed_[c]->data()) : tail();
    return chunk[i % kChunk];
  }
  const T& back() const { return (*this)[size() - 1]; }
  void push_back(const T& v) {
    if (tail_size_ == tail_capacity_) grow();
    ::new (static_cast<void*>(tail() + tail_size_)) T(v);
    if (++tail_size_ == kChunk) {
      sealed_.push_back(std::make_shared<const MemoryBlock>(std::move(tail_)));
      tail_ = MemoryBlock();
      tail_size_ = tail_capacity_ = 0;
    }
  }
  void clear() { *this = AppendOnlyArray(); }

 private:
  T* tail() const { return static_cast<T*>(tail_.data()); }
  void grow() {
    const std::size_t wanted = std::min(tail_capacity_ == 0 ? std::size_t{16} : tail_capacity_ * 2, kChunk);
    MemoryBlock grown(wanted * sizeof(T), false);
    if (tail_size_ > 0) std::memcpy(grown.data(), tail_.data(), tail_size_ * sizeof(T));
    tail_capacity_ = std::min(grown.size() / sizeof(T), kChunk);
    tail_ = std::move(grown);
  }
  void swap(AppendOnlyArray& other) noexcept {
    sealed_.swap(other.sealed_);
    std::swap(tail_, other.tail_);
    std::swap(tail_size_, other.tail_size_);
    std::swap(tail_capacity_, other.tail_capacity_);
  }
  std::vector<std::shared_ptr<const MemoryBlock>> sealed_;
  MemoryBlock tail_;
  std::size_t tail_size_ = 0, tail_capacity_ = 0;
};

// Strings appended one after another, each known by its position: the number
// of its chunk in the high bits, its offset in the chunk in the low ones. A
// string is stored as its length (7 bits a byte) then its bytes, possibly
// followed by a 4-byte tag or by a second string. A record never straddles
// two chunks, and a long one gets a chunk of its own. The chunk being filled
// starts small and the next ones grow up to kChunkBytes; the others are
// sealed and shared by every copy, like AppendOnlyArray's.
class StringStore {
 public:
  using Pos = std::uint32_t;

  StringStore() = default;
  StringStore(const StringStore& other);
  StringStore& operator=(const StringStore& other) {
    if (this != &other) *this = StringStore(other);
    return *this;
  }
  StringStore(StringStore&& other) noexcept { swap(other); }
  StringStore& operator=(StringStore&& other) noexcept {
    StringStore gone(std::move(other));
    swap(gone);
    return *this;
  }

  Pos add(std::string_view s) {
    Pos pos;
    put_string(reserve(length_size(s.size()) + s.size(), pos), s);
    return pos;
  }
  // A string followed by a tag (the position of another string, say).
  Pos add(std::string_view s, std::uint32_t tag) {
    Pos pos;
    char* p = put_string(reserve(length_size(s.size()) + s.size() + sizeof tag, pos), s);
    std::memcpy(p, &tag, sizeof tag);
    return pos;
  }
  Pos add_pair(std::string_view a, std::string_view b) {
    Pos pos;
    put_string(put_string(reserve(length_size(a.size()) + a.size() + length_size(b.size()) + b.size(), pos), a), b);
    return pos;
  }

  std::string_view get(Pos pos) const { return read_string(at(pos)).first; }
  // The record at `pos` and the bytes around it: a string added just before
  // (a map's value, before its first key), the tag after it.
  void prefetch(Pos pos) const {
    const auto p = reinterpret_cast<std::uintptr_t>(at(pos));
    for (const std::uintptr_t line : {p - 16, p, p + 48}) __builtin_prefetch(reinterpret_cast<const void*>(line));
    // A loop that does nothing but prefetch is dropped whole by GCC: this
    // empty statement, which it must keep, keeps the prefetches of the
    // loops that call this one.
    asm volatile("" : : "r"(p));
  }
  std::pair<std::string_view, std::uint32_t> get_tagged(Pos pos) const {
    const auto [s, end] = read_string(at(pos));
    std::uint32_t tag;
    std::memcpy(&tag, end, sizeof tag);
    return {s, tag};
  }
  std::pair<std::string_view, std::string_view> get_pair(Pos pos) const {
    const auto [a, end] = read_string(at(pos));
    return {a, read_string(end).first};
  }

 private:
  static constexpr unsigned kOffsetBits = 21;
  static constexpr std::size_t kChunkBytes = std::size_t{1} << kOffsetBits;
  static constexpr std::size_t kMaxChunks = std::size_t{1} << (32 - kOffsetBits);
  static constexpr std::size_t kFirstChunkBytes = 4096;
  static constexpr std::size_t kNoTail = ~std::size_t{0};

  static std::size_t length_size(std::size_t n) {
    std::size_t k = 1;
    for (; n >= 0x80; n >>= 7) ++k;
    return k;
  }
  static char* put_string(char* p, std::string_view s) {
    std::size_t n = s.size();
    for (; n >= 0x80; n >>= 7) *p++ = static_cast<char>(n | 0x80);
    *p++ = static_cast<char>(n);
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }
  static std::pair<std::string_view, const char*> read_string(const char* p) {
    std::size_t n = static_cast<unsigned char>(*p++);
    if (n >= 0x80) {
      n &= 0x7F;
      for (unsigned shift = 7;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (b < 0x80) break;
      }
    }
    return {{p, n}, p + n};
  }
  const char* at(Pos pos) const { return bases_[pos >> kOffsetBits] + (pos & (kChunkBytes - 1)); }
  // `n` bytes in one chunk, at `pos`.
  char* reserve(std::size_t n, Pos& pos) {
    if (n > kChunkBytes / 4) {
      pos = static_cast<Pos>(new_chunk(n) << kOffsetBits);
      return bases_.back();
    }
    if (tail_ == kNoTail || used_ + n > capacity_) {
      tail_ = new_chunk(std::max(capacity_ == 0 ? kFirstChunkBytes : std::min(capacity_ * 8, kChunkBytes), n));
      capacity_ = std::min(chunks_.back()->size(), kChunkBytes);
      used_ = 0;
    }
    pos = static_cast<Pos>(tail_ << kOffsetBits | used_);
    char* p = bases_[tail_] + used_;
    used_ += n;
    return p;
  }
  // Appends a chunk of at least `bytes` bytes; its number.
  std::size_t new_chunk(std::size_t bytes);
  void swap(StringStore& other) noexcept {
    chunks_.swap(other.chunks_);
    bases_.swap(other.bases_);
    std::swap(tail_, other.tail_);
    std::swap(used_, other.used_);
    std::swap(capacity_, other.capacity_);
  }

  std::vector<std::shared_ptr<MemoryBlock>> chunks_;  // only chunks_[tail_] is ever written
  std::vector<char*> bases_;
  std::size_t tail_ = kNoTail, used_ = 0, capacity_ = 0;
};

// Open-addressing slots, linear probing, at most 7/8 full. A Slot holds the
// key's hash, 0 marking an empty slot, so that fresh zero-filled memory is an
// empty array; the slots are copied with the index.
template <class Slot>
class OpenSlots {
  static_assert(std::is_trivially_copyable_v<Slot>);

 public:
  struct Place {
    std::size_t index;
    bool found;
  };

  OpenSlots() = default;
  OpenSlots(const OpenSlots& other) : capacity_(other.capacity_), count_(other.count_) {
    if (capacity_ == 0) return;
    block_ = MemoryBlock(capacity_ * sizeof(Slot), false);
    std::memcpy(block_.data(), other.block_.data(), capacity_ * sizeof(Slot));
  }
  OpenSlots& operator=(const OpenSlots& other) {
    if (this != &other) *this = OpenSlots(other);
    return *this;
  }
  OpenSlots(OpenSlots&& other) noexcept
      : block_(std::move(other.block_)),
        capacity_(std::exchange(other.capacity_, 0)),
        count_(std::exchange(other.count_, 0)) {}
  OpenSlots& operator=(OpenSlots&& other) noexcept {
    OpenSlots gone(std::move(other));
    std::swap(block_, gone.block_);
    std::swap(capacity_, gone.capacity_);
    std::swap(count_, gone.count_);
    return *this;
  }

  // The slot whose key has `hash` and satisfies `same`, or the empty slot
  // where it would go (not usable when there are no slots at all).
  template <class Same>
  Place find(std::uint32_t hash, Same same) const {
    if (capacity_ == 0) return {0, false};
    const Slot* s = slots();
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      if (s[i].hash == 0) return {i, false};
      if (s[i].hash == hash && same(s[i])) return {i, true};
    }
  }
  // Room for one more key: the empty slot that a find gives next can be filled.
  void make_room() {
    if ((count_ + 1) * 8 > capacity_ * 7) rehash(capacity_ == 0 ? 16 : capacity_ * 2);
  }
  // Room for `keys` keys in all, made at once: as many more keys then go in
  // without the doublings (each a new block, cleared and filled again).
  void reserve(std::size_t keys) {
    if (keys == 0) return;
    std::size_t wanted = capacity_ == 0 ? 16 : capacity_;
    while (keys * 8 > wanted * 7) wanted *= 2;
    if (wanted > capacity_) rehash(wanted);
  }
  std::size_t capacity() const { return capacity_; }
  // The slot of the hash and the line after it, where a slot may end and a
  // probe go on.
  void prefetch(std::uint32_t hash) const {
    if (capacity_ == 0) return;
    const char* p = reinterpret_cast<const char*>(slots() + (hash & (capacity_ - 1)));
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
  }
  // Calls `seen(slot)` for the first slots of the probe of `hash` that hold
  // that hash: those a find compares with. Meant for slots fetched already.
  template <class Seen>
  void each_candidate(std::uint32_t hash, Seen seen) const {
    if (capacity_ == 0) return;
    const Slot* s = slots();
    const std::size_t mask = capacity_ - 1;
    std::size_t i = hash & mask;
    for (int n = 0; n < 16 && s[i].hash != 0; ++n, i = (i + 1) & mask)
      if (s[i].hash == hash) seen(s[i]);
  }
  const Slot& operator[](std::size_t i) const { return slots()[i]; }
  void fill(std::size_t i, const Slot& slot) {
    slots()[i] = slot;
    ++count_;
  }
  std::size_t count() const { return count_; }

 private:
  Slot* slots() const { return static_cast<Slot*>(block_.data()); }
  void rehash(std::size_t wanted) {
    // A block mapped in huge pages may be larger: a small array still keeps
    // to its first bytes, where the probes of a small table stay in cache.
    MemoryBlock grown(wanted * sizeof(Slot), true);
    const std::size_t capacity = wanted;
    Slot* to = static_cast<Slot*>(grown.data());
    const Slot* from = slots();
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < capacity_; ++j) {
      if (from[j].hash == 0) continue;
      std::size_t i = from[j].hash & mask;
      while (to[i].hash != 0) i = (i + 1) & mask;
      to[i] = from[j];
    }
    block_ = std::move(grown);
    capacity_ = capacity;
  }
  MemoryBlock block_;
  std::size_t capacity_ = 0, count_ = 0;
};

// Strings of a StringStore under a keyed hash: what StringMap and StringSet share.
class StringIndex {
 public:
  struct Slot {
    std::uint32_t hash;
    StringStore::Pos pos;
  };
  using Place = OpenSlots<Slot>::Place;

  explicit StringIndex(const HashKey& key) : hash_key_(key) {}
  HashedKey hashed(std::string_view s) const { return {s, slot_hash(hash_key_, s.data(), s.size())}; }
  HashedKey announce(std::string_view s) const {
    const HashedKey k = hashed(s);
    slots.prefetch(k.hash);
    return k;
  }
  // The second fetch ahead of a look-up, once its slot is in: the strings it
  // will compare with.
  void prefetch_strings(std::uint32_t hash) const {
    slots.each_candidate(hash, [this](const Slot& slot) { strings.prefetch(slot.pos); });
  }
  // Where `key` is, or would go; `key_of` reads a slot's key back.
  template <class KeyOf>
  Place place(const HashedKey& key, KeyOf key_of) const {
    return slots.find(key.hash, [&](const Slot& slot) { return key_of(slot.pos) == key.text; });
  }

  StringStore strings;
  OpenSlots<Slot> slots;

 private:
  HashKey hash_key_;
};

// A map from string to string; the first value recorded for a key keeps it.
// A key is stored with the position of its value, which the keys of one value
// share when they come in a row.
class StringMap {
 public:
  explicit StringMap(const HashKey& key = {}) : index_(key) {}

  std::optional<std::string_view> find(std::string_view key) const { return find(index_.hashed(key)); }
  std::optional<std::string_view> find(const HashedKey& key) const {
    const auto at = place(key);
    if (!at.found) return std::nullopt;
    return value_at(at.index);
  }
  bool contains(std::string_view key) const { return find(key).has_value(); }
  // Hashes a key to be looked up or inserted soon and starts fetching its slot.
  HashedKey announce(std::string_view key) const { return index_.announce(key); }
  // The fetches ahead of a look-up of a key hashed elsewhere: its slot, then,
  // when that is in, the keys it will be compared with.
  void prefetch(const HashedKey& key) const { index_.slots.prefetch(key.hash); }
  void prefetch_keys(const HashedKey& key) const { index_.prefetch_strings(key.hash); }
  // False, leaving the map unchanged, when the key already has a value.
  bool insert(std::string_view key, std::string_view value) { return insert(index_.hashed(key), value); }
  bool insert(const HashedKey& key, std::string_view value) {
    return find_or_insert(key, [value] { return value; }).second;
  }
  // The value of `key` and false; else records for it the value that
  // `make_value()` gives, which must not change this map, and returns it and
  // true. The key is looked for once.
  template <class MakeValue>
  std::pair<std::string_view, bool> find_or_insert(std::string_view key, MakeValue make_value) {
    return find_or_insert(index_.hashed(key), make_value);
  }
  template <class MakeValue>
  std::pair<std::string_view, bool> find_or_insert(const HashedKey& key, MakeValue make_value) {
    index_.slots.make_room();
    const auto at = place(key);
    if (at.found) return {value_at(at.index), false};
    const std::string_view value = make_value();
    if (!has_last_value_ || index_.strings.get(last_value_) != value) {
      last_value_ = index_.strings.add(value);
      has_last_value_ = true;
    }
    index_.slots.fill(at.index, {key.hash, index_.strings.add(key.text, last_value_)});
    return {index_.strings.get(last_value_), true};
  }
  std::size_t size() const { return index_.slots.count(); }

 private:
  StringIndex::Place place(const HashedKey& key) const {
    return index_.place(key, [this](StringStore::Pos p) { return index_.strings.get_tagged(p).first; });
  }
  std::string_view value_at(std::size_t i) const {
    return index_.strings.get(index_.strings.get_tagged(index_.slots[i].pos).second);
  }
  StringIndex index_;
  StringStore::Pos last_value_ = 0;
  bool has_last_value_ = false;
};

// A set of strings.
class StringSet {
 public:
  explicit StringSet(const HashKey& key = {}) : index_(key) {}

  bool contains(std::string_view s) const { return place(index_.hashed(s)).found; }
  // Hashes a string to be inserted soon and starts fetching its slot.
  HashedKey announce(std::string_view s) const { return index_.announce(s); }
  void prefetch(const HashedKey& s) const { index_.slots.prefetch(s.hash); }
  // False when the string was already there.
  bool insert(std::string_view s) { return insert(index_.hashed(s)); }
  bool insert(const HashedKey& s) {
    index_.slots.make_room();
    const auto at = place(s);
    if (at.found) return false;
    index_.slots.fill(at.index, {s.hash, index_.strings.add(s.text)});
    return true;
  }
  std::size_t size() const { return index_.slots.count(); }

 private:
  StringIndex::Place place(const HashedKey& s) const {
    return index_.place(s, [this](StringStore::Pos p) { return index_.strings.get(p); });
  }
  StringIndex index_;
};

// A map between fixed-size plain values (addresses); first value wins.
template <class K, class V>
class FixedMap {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>);

 public:
  explicit FixedMap(const HashKey& key = {}) : hash_key_(key) {}

  // The hash of a key as the slots hold it: it can be worked out ahead, on
  // another thread, by any map under the same hash key.
  std::uint32_t hash(const K& k) const { return slot_hash(hash_key_, &k, sizeof(K)); }
  void prefetch(std::uint32_t h) const { slots_.prefetch(h); }

  const V* find(const K& k) const { return find(k, hash(k)); }
  // `h`: hash(k).
  const V* find(const K& k, std::uint32_t h) const {
    const auto at = place(k, h);
    return at.found ? &slots_[at.index].value : nullptr;
  }
  bool contains(const K& k) const { return find(k) != nullptr; }
  bool insert(const K& k, const V& v) { return insert(k, v, hash(k)); }
  bool insert(const K& k, const V& v, std::uint32_t h) {
    slots_.make_room();
    const auto at = place(k, h);
    if (at.found) return false;
    slots_.fill(at.index, Slot{h, k, v});
    return true;
  }
  std::size_t size() const { return slots_.count(); }
  // Room for `keys` keys in all without growing on the way.
  void reserve(std::size_t keys) { slots_.reserve(keys); }
  std::size_t capacity() const { return slots_.capacity(); }
  void clear() { slots_ = OpenSlots<Slot>(); }

 private:
  struct Slot {
    std::uint32_t hash;
    K key;
    V value;
  };
  typename OpenSlots<Slot>::Place place(const K& k, std::uint32_t h) const {
    return slots_.find(h, [&](const Slot& s) { return std::memcmp(&s.key, &k, sizeof(K)) == 0; });
  }
  HashKey hash_key_;
  OpenSlots<Slot> slots_;
};

// A small map keyed by text (the kinds of a table), looked up by string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

template <class K>
class FixedSet {
 public:
  explicit FixedSet(const HashKey& key = {}) : map_(key) {}
  bool contains(const K& k) const { return map_.contains(k); }
  bool insert(const K& k) { return map_.insert(k, 0); }
  std::uint32_t hash(const K& k) const { return map_.hash(k); }
  void prefetch(std::uint32_t h) const { map_.prefetch(h); }
  bool insert(const K& k, std::uint32_t h) { return map_.insert(k, 0, h); }
  std::size_t size() const { return map_.size(); }
  void reserve(std::size_t keys) { map_.reserve(keys); }
  std::size_t capacity() const { return map_.capacity(); }

 private:
  FixedMap<K, std::uint8_t> map_;
};

}  // namespace velisk::mapping
