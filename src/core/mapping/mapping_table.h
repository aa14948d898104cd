#pragma once
// The mapping table: every reversible replacement of the run, the indexes that
// give the same original value the same replacement again, and the seed that
// keys every derived pseudonym.
//
// Every part is held in flat arrays (see flat_index.h): copying a table, which
// each run does, copies the hash slots and shares the sealed, never-written
// chunks of strings and entries. A change to a copy or to its source never
// shows in the other.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/addresses/address.h"
#include "core/mapping/flat_index.h"
#include "core/mapping/keyed_derivation.h"

namespace velisk {

struct TableEntry {
  std::string kind;
  std::string replacement;
  std::string original;
  bool operator==(const TableEntry&) const = default;
};

// An entry as stored in its table; the views are valid until the table changes.
struct TableEntryView {
  std::string_view kind;
  std::string_view replacement;
  std::string_view original;
  TableEntry to_entry() const { return {std::string(kind), std::string(replacement), std::string(original)}; }
  bool operator==(const TableEntryView&) const = default;
};

// [kind, number of entries] in the order in which each kind first occurs.
using TableGroups = std::vector<std::pair<std::string, std::uint64_t>>;

// The entries of a table in the order of creation; only ever appended to.
class TableEntries {
 public:
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  TableEntryView operator[](std::size_t i) const {
    const Record& r = records_[i];
    const auto [replacement, original] = strings_.get_pair(r.strings);
    return {kinds_[r.kind].name, replacement, original};
  }
  void append(std::string_view kind, std::string_view replacement, std::string_view original);
  // The kinds with their counts, in the order of first appearance.
  TableGroups groups() const;

  class iterator {
   public:
    using value_type = TableEntryView;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const TableEntries* e, std::size_t i) : e_(e), i_(i) {}
    TableEntryView operator*() const { return (*e_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      auto t = *this;
      ++i_;
      return t;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const TableEntries* e_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, records_.size()}; }

 private:
  // The replacement and the original are stored together, at `strings`.
  struct Record {
    std::uint32_t kind;
    mapping::StringStore::Pos strings;
  };
  struct Kind {
    std::string name;
    std::uint64_t count = 0;
  };
  mapping::AppendOnlyArray<Record, (std::size_t{2} << 20) / sizeof(Record)> records_;
  mapping::StringStore strings_;
  std::vector<Kind> kinds_;
  mapping::TextMap<std::uint32_t> kind_ids_;
};

// The index of one kind of replacement ("mot", "num:…", "rand:…").
struct TableGroup {
  explicit TableGroup(const mapping::HashKey& key) : by_value(key), used(key) {}
  mapping::StringMap by_value;  // lookup key of an original value -> its replacement
  mapping::StringSet used;      // the replacements issued for this kind
  std::uint64_t next_number = 0;
  // The counter went past 2^64 - 1 and on from a lower number: it stands
  // below the start from then on, and is not raised to the start again.
  bool wrapped = false;
};

using MacBytes = std::array<std::uint8_t, 6>;
using Eui64Bytes = std::array<std::uint8_t, 8>;

class MappingTable {
 public:
  // An empty table that keeps the seed: no entry, every index empty.
  explicit MappingTable(const Seed& seed);
  // A table holding `entries` with every index still empty: a saved table is
  // read into its entries first and its indexes are rebuilt from them.
  MappingTable(const Seed& seed, TableEntries entries);

  const Seed& seed() const { return seed_; }
  // Exchanges the two tables without an allocation (std::swap would move
  // through a temporary, and moving the groups' deque allocates): the shared
  // table is replaced this way under its lock.
  void swap(MappingTable& other) noexcept;
  // The key of every index's hash, drawn from the seed: a table of the same
  // seed hashes alike.
  const mapping::HashKey& hash_key() const { return hash_key_; }
  const TableEntries& entries() const { return entries_; }

  // Records one replacement at the end of the entries.
  void append_entry(const TableEntry& entry) { entries_.append(entry.kind, entry.replacement, entry.original); }
  void append_entry(std::string_view kind, std::string_view replacement, std::string_view original) {
    entries_.append(kind, replacement, original);
  }

  // The group of a kind, created empty the first time it is needed. The
  // reference stays valid while the table lives, other groups being added.
  TableGroup& group(std::string_view kind);
  const TableGroup* find_group(std::string_view kind) const;
  std::size_t group_count() const { return groups_.size(); }

  // Input values that already have the shape of a numbered token of a kind.
  bool is_reserved_token(std::string_view kind, std::string_view token) const;
  void add_reserved_token(std::string_view kind, std::string_view token);

  mapping::FixedMap<MacBytes, MacBytes>& mac_map() { return mac_map_; }
  const mapping::FixedMap<MacBytes, MacBytes>& mac_map() const { return mac_map_; }
  mapping::FixedSet<MacBytes>& mac_used() { return mac_used_; }
  const mapping::FixedSet<MacBytes>& mac_used() const { return mac_used_; }
  mapping::FixedMap<Eui64Bytes, Eui64Bytes>& eui64_map() { return eui64_map_; }
  const mapping::FixedMap<Eui64Bytes, Eui64Bytes>& eui64_map() const { return eui64_map_; }
  mapping::FixedSet<Eui64Bytes>& eui64_used() { return eui64_used_; }
  const mapping::FixedSet<Eui64Bytes>& eui64_used() const { return eui64_used_; }
  mapping::FixedMap<IpAddress, IpAddress>& ip_map() { return ip_map_; }
  const mapping::FixedMap<IpAddress, IpAddress>& ip_map() const { return ip_map_; }
  // Room made ahead for that many more fake addresses of each kind (a run
  // that has counted the addresses it will place), so that the maps do not
  // grow by doublings on the way.
  void reserve_addresses(std::size_t macs, std::size_t eui64s, std::size_t ips);

  // Cache of IPv4 octet substitution tables, keyed by an octet position and
  // the original octets before it. It follows from the seed alone, so it is
  // emptied whenever it grows past its bound: the results stay the same.
  using OctetTable = std::array<std::uint8_t, 256>;
  const OctetTable* find_ip4_permutation(std::uint32_t key) const;
  const OctetTable& store_ip4_permutation(std::uint32_t key, const OctetTable& table);
  std::size_t ip4_permutation_count() const { return ip4_tables_.size(); }
  static constexpr std::size_t kMaxIp4Permutations = 1u << 16;

 private:
  mapping::HashKey hash_key_;
  TableEntries entries_;
  std::deque<TableGroup> groups_;  // a deque: references to groups survive new groups
  mapping::TextMap<std::size_t> group_ids_;
  // The groups asked for last: every replaced cell asks for its kind's, and a
  // run's handful of kinds are found here without hashing.
  struct RecentGroup {
    std::string kind;
    std::size_t id = 0;
  };
  std::array<RecentGroup, 4> recent_groups_{};
  std::size_t recent_count_ = 0, recent_next_ = 0;
  mapping::TextMap<mapping::StringSet> reserved_tokens_;
  mapping::FixedMap<MacBytes, MacBytes> mac_map_;
  mapping::FixedSet<MacBytes> mac_used_;
  mapping::FixedMap<Eui64Bytes, Eui64Bytes> eui64_map_;
  mapping::FixedSet<Eui64Bytes> eui64_used_;
  mapping::FixedMap<IpAddress, IpAddress> ip_map_;
  mapping::FixedMap<std::uint32_t, std::uint32_t> ip4_index_;
  mapping::AppendOnlyArray<OctetTable, (std::size_t{2} << 20) / sizeof(OctetTable)> ip4_tables_;
  Seed seed_;
};

struct TableInfo {
  std::uint64_t count = 0;
  TableGroups groups;
  std::uint64_t ignored = 0;
};

TableGroups table_groups(const std::vector<TableEntry>& entries);
TableGroups table_groups(const TableEntries& entries);
// The page's reply is written from it by app/replies/table_json.
TableInfo table_info(const MappingTable& table, std::uint64_t ignored = 0);

// A page of entries: from `offset`, at most min(limit, 5000, what is left).
inline constexpr std::uint64_t kTableEntriesPageMax = 5000;
std::vector<TableEntry> table_entries_page(const MappingTable& table, std::uint64_t offset, std::uint64_t limit);

}  // namespace velisk
