#pragma once
// Hash indexes in flat arrays: strings packed one after another in chunks,
// open-addressing slots that refer to them by number. Copying an index copies
// its slot array and shares the sealed string chunks, which nobody writes to
// again: this is what keeps the per-run copy of a large mapping table cheap.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velisk::mapping {

// Key of the keyed hash of every index of one table, drawn from the table's
// seed so that crafted values cannot pile up in one probe chain.
struct HashKey {
  std::uint64_t k0 = 0, k1 = 0;
};

// SipHash-1-3 of the bytes, reduced to 32 bits.
std::uint32_t keyed_hash32(const HashKey& key, const void* data, std::size_t size);

// Values appended one after another and never changed: full chunks are
// sealed and shared by every copy, only the chunk being filled (which grows
// as usual, so small arrays stay small) is copied.
// Sharing sealed chunks is invisible, since no one writes to them again.
template <class T, std::size_t kChunk>
class AppendOnlyArray {
  static_assert((kChunk & (kChunk - 1)) == 0, "chunk size must be a power of two");

 public:
  std::size_t size() const { return sealed_.size() * kChunk + tail_.size(); }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const {
    const std::size_t c = i / kChunk;
    return c < sealed_.size() ? (*sealed_[c])[i % kChunk] : tail_[i % kChunk];
  }
  const T& back() const { return (*this)[size() - 1]; }
  void push_back(const T& v) {
    tail_.push_back(v);
    if (tail_.size() == kChunk) {
      sealed_.push_back(std::make_shared<const std::vector<T>>(std::move(tail_)));
      tail_ = {};
    }
  }
  void clear() {
    sealed_.clear();
    tail_.clear();
  }

 private:
  std::vector<std::shared_ptr<const std::vector<T>>> sealed_;
  std::vector<T> tail_;
};

// Strings appended one after another, each known by its number. The bytes
// live in sealed shared chunks like AppendOnlyArray's; a string never
// straddles two chunks, and a long one gets a chunk of its own.
class StringStore {
 public:
  std::uint32_t add(std::string_view s) {
    if (tail_.size() + s.size() > kChunkBytes && !tail_.empty()) seal();
    Ref r{};
    if (s.size() > kChunkBytes / 4) {
      if (!tail_.empty()) seal();
      r = {static_cast<std::uint32_t>(sealed_.size()), 0, s.size()};
      sealed_.push_back(std::make_shared<const std::string>(s));
    } else {
      r = {static_cast<std::uint32_t>(sealed_.size()), static_cast<std::uint32_t>(tail_.size()), s.size()};
      tail_.append(s);
    }
    refs_.push_back(r);
    return static_cast<std::uint32_t>(refs_.size() - 1);
  }
  std::string_view get(std::uint32_t id) const {
    const Ref& r = refs_[id];
    const std::string& chunk = r.chunk < sealed_.size() ? *sealed_[r.chunk] : tail_;
    return {chunk.data() + r.offset, static_cast<std::size_t>(r.size)};
  }
  std::size_t size() const { return refs_.size(); }

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 18;
  struct Ref {
    std::uint32_t chunk;
    std::uint32_t offset;
    std::uint64_t size;
  };
  void seal() {
    sealed_.push_back(std::make_shared<const std::string>(std::move(tail_)));
    tail_ = std::string();
  }
  std::vector<std::shared_ptr<const std::string>> sealed_;
  std::string tail_;
  AppendOnlyArray<Ref, 8192> refs_;
};

// Reads a slot's key back from its store.
struct StoreKeys {
  const StringStore* store;
  std::string_view operator()(std::uint32_t id) const { return store->get(id); }
};

// Open-addressing slots over strings of a StringStore: key number, value
// number and the key's hash; linear probing, at most 7/8 full.
class StringSlots {
 public:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    std::uint32_t hash;
    std::uint32_t key = kEmpty;
    std::uint32_t value;
  };

  // The slot holding `key`, or the empty slot where it would go.
  template <class KeyOf>
  std::size_t probe(std::string_view key, std::uint32_t hash, KeyOf key_of) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.key == kEmpty) return i;
      if (s.hash == hash && key_of(s.key) == key) return i;
    }
  }
  bool empty_at(std::size_t i) const { return slots_[i].key == kEmpty; }
  const Slot& at(std::size_t i) const { return slots_[i]; }
  // Makes room for one more key; true when the slots were rebuilt (probe again).
  bool grow_for_one() {
    if (slots_.empty() || (count_ + 1) * 8 > slots_.size() * 7) {
      rehash(slots_.empty() ? 16 : slots_.size() * 2);
      return true;
    }
    return false;
  }
  void fill(std::size_t i, std::uint32_t hash, std::uint32_t key, std::uint32_t value) {
    slots_[i] = Slot{hash, key, value};
    ++count_;
  }
  std::size_t count() const { return count_; }
  bool has_slots() const { return !slots_.empty(); }

 private:
  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const std::size_t mask = capacity - 1;
    for (const Slot& s : old) {
      if (s.key == kEmpty) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].key != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// A map from string to string; the first value recorded for a key keeps it.
class StringMap {
 public:
  explicit StringMap(const HashKey& key = {}) : hash_key_(key) {}

  std::optional<std::string_view> find(std::string_view key) const {
    if (!slots_.has_slots()) return std::nullopt;
    const std::size_t i = slots_.probe(key, hash(key), key_of());
    if (slots_.empty_at(i)) return std::nullopt;
    return strings_.get(slots_.at(i).value);
  }
  bool contains(std::string_view key) const { return find(key).has_value(); }
  // False, leaving the map unchanged, when the key already has a value.
  bool insert(std::string_view key, std::string_view value) {
    const std::uint32_t h = hash(key);
    if (slots_.has_slots() && !slots_.empty_at(slots_.probe(key, h, key_of()))) return false;
    slots_.grow_for_one();
    const std::size_t i = slots_.probe(key, h, key_of());
    const std::uint32_t k = strings_.add(key);
    // The keys of one value usually come in a row: store the value once.
    if (last_value_ == StringSlots::kEmpty || strings_.get(last_value_) != value)
      last_value_ = strings_.add(value);
    slots_.fill(i, h, k, last_value_);
    return true;
  }
  std::size_t size() const { return slots_.count(); }

 private:
  std::uint32_t hash(std::string_view s) const { return keyed_hash32(hash_key_, s.data(), s.size()); }
  StoreKeys key_of() const { return {&strings_}; }
  HashKey hash_key_;
  StringStore strings_;
  StringSlots slots_;
  std::uint32_t last_value_ = StringSlots::kEmpty;
};

// A set of strings.
class StringSet {
 public:
  explicit StringSet(const HashKey& key = {}) : hash_key_(key) {}

  bool contains(std::string_view s) const {
    if (!slots_.has_slots()) return false;
    return !slots_.empty_at(slots_.probe(s, hash(s), key_of()));
  }
  // False when the string was already there.
  bool insert(std::string_view s) {
    const std::uint32_t h = hash(s);
    if (slots_.has_slots() && !slots_.empty_at(slots_.probe(s, h, key_of()))) return false;
    slots_.grow_for_one();
    const std::size_t i = slots_.probe(s, h, key_of());
    slots_.fill(i, h, strings_.add(s), 0);
    return true;
  }
  std::size_t size() const { return slots_.count(); }

 private:
  std::uint32_t hash(std::string_view s) const { return keyed_hash32(hash_key_, s.data(), s.size()); }
  StoreKeys key_of() const { return {&strings_}; }
  HashKey hash_key_;
  StringStore strings_;
  StringSlots slots_;
};

// A map between fixed-size plain values (addresses); first value wins.
template <class K, class V>
class FixedMap {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>);

 public:
  explicit FixedMap(const HashKey& key = {}) : hash_key_(key) {}

  const V* find(const K& k) const {
    if (slots_.empty()) return nullptr;
    const std::size_t i = probe(k);
    return slots_[i].full ? &slots_[i].value : nullptr;
  }
  bool contains(const K& k) const { return find(k) != nullptr; }
  bool insert(const K& k, const V& v) {
    if (!slots_.empty() && slots_[probe(k)].full) return false;
    if (slots_.empty() || (count_ + 1) * 8 > slots_.size() * 7)
      rehash(slots_.empty() ? 16 : slots_.size() * 2);
    Slot& s = slots_[probe(k)];
    s.key = k;
    s.value = v;
    s.hash = hash(k);
    s.full = true;
    ++count_;
    return true;
  }
  std::size_t size() const { return count_; }
  void clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  struct Slot {
    K key{};
    V value{};
    std::uint32_t hash = 0;
    bool full = false;
  };
  std::uint32_t hash(const K& k) const { return keyed_hash32(hash_key_, &k, sizeof(K)); }
  std::size_t probe(const K& k) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t h = hash(k);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.full) return i;
      if (s.hash == h && std::memcmp(&s.key, &k, sizeof(K)) == 0) return i;
    }
  }
  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const std::size_t mask = capacity - 1;
    for (const Slot& s : old) {
      if (!s.full) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].full) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  HashKey hash_key_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

template <class K>
class FixedSet {
 public:
  explicit FixedSet(const HashKey& key = {}) : map_(key) {}
  bool contains(const K& k) const { return map_.contains(k); }
  bool insert(const K& k) { return map_.insert(k, 0); }
  std::size_t size() const { return map_.size(); }

 private:
  FixedMap<K, std::uint8_t> map_;
};

}  // namespace velisk::mapping
