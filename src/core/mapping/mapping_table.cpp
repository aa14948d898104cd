/*
 * Holds a mapping table in memory: the entries in the order they were appended, and beside them
 * the indexes that answer lookups by kind, token and address. The indexes hash under one key
 * derived from the seed, so that key has to exist before them and travel with them. Appending an
 * entry touches no index; the two are filled separately. The free functions summarise the entries
 * or copy out one page of them.
 */
#include "core/mapping/mapping_table.h"

#include <type_traits>

#include <algorithm>
#include <cstring>

namespace velisk {

namespace {

mapping::HashKey hash_key_of(const Seed& seed) {
  KeyedStream stream(seed, "index");
  std::uint8_t b[16];
  stream.read(b, sizeof b);
  mapping::HashKey key;
  std::memcpy(&key.k0, b, 8);
  std::memcpy(&key.k1, b + 8, 8);
  return key;
}

}  // namespace

void TableEntries::append(std::string_view kind, std::string_view replacement, std::string_view original) {
  std::uint32_t kind_id;
  // Entries of one kind usually come in a row.
  if (!records_.empty() && kinds_[records_.back().kind].name == kind) {
    kind_id = records_.back().kind;
  } else if (auto it = kind_ids_.find(kind); it != kind_ids_.end()) {
    kind_id = it->second;
  } else {
    // The id is the kind's position in kinds_, so it is taken before the push_back that fills that
    // position.
    kind_id = static_cast<std::uint32_t>(kinds_.size());
    kind_ids_.emplace(kind, kind_id);
    kinds_.push_back({std::string(kind), 0});
  }
  ++kinds_[kind_id].count;
  records_.push_back({kind_id, strings_.add_pair(replacement, original)});
}

TableGroups TableEntries::groups() const {
  TableGroups out;
  out.reserve(kinds_.size());
  for (const auto& k : kinds_) out.emplace_back(k.name, k.count);
  return out;
}

// Members are initialised in the order the class declares them, so hash_key_ must be declared
// ahead of the maps that copy it.
MappingTable::MappingTable(const Seed& seed)
    : hash_key_(hash_key_of(seed)),
      mac_map_(hash_key_),
      mac_used_(hash_key_),
      eui64_map_(hash_key_),
      eui64_used_(hash_key_),
      ip_map_(hash_key_),
      ip4_index_(hash_key_),
      seed_(seed) {}

MappingTable::MappingTable(const Seed& seed, TableEntries entries) : MappingTable(seed) {
  entries_ = std::move(entries);
}

// Creates the group of an unknown kind. The last few kinds are kept in a ring that is compared
// first, sparing the hash lookup; it stores ids rather than references, so it stays right when
// groups_ grows.
TableGroup& MappingTable::group(std::string_view kind) {
  for (std::size_t i = 0; i < recent_count_; ++i)
    if (recent_groups_[i].kind == kind) return groups_[recent_groups_[i].id];
  std::size_t id;
  if (auto it = group_ids_.find(kind); it != group_ids_.end()) {
    id = it->second;
  } else {
    id = groups_.size();
    group_ids_.emplace(kind, id);
    groups_.emplace_back(hash_key_);
  }
  RecentGroup& slot = recent_groups_[recent_next_];
  slot.kind.assign(kind);
  slot.id = id;
  recent_next_ = (recent_next_ + 1) % recent_groups_.size();
  // The count follows recent_next_ until the ring wraps, then stays full: with four slots it goes
  // 1, 2, 3, 4, 4.
  recent_count_ = std::max(recent_count_, recent_next_ == 0 ? recent_groups_.size() : recent_next_);
  return groups_[id];
}

const TableGroup* MappingTable::find_group(std::string_view kind) const {
  auto it = group_ids_.find(kind);
  return it == group_ids_.end() ? nullptr : &groups_[it->second];
}

bool MappingTable::is_reserved_token(std::string_view kind, std::string_view token) const {
  // Asked for every token issued: most tables hold no reserved token at all.
  if (reserved_tokens_.empty()) return false;
  auto it = reserved_tokens_.find(kind);
  return it != reserved_tokens_.end() && it->second.contains(token);
}

void MappingTable::add_reserved_token(std::string_view kind, std::string_view token) {
  auto it = reserved_tokens_.find(kind);
  if (it == reserved_tokens_.end()) it = reserved_tokens_.emplace(kind, hash_key_).first;
  it->second.insert(token);
}

// The arguments count keys still to come, while reserve takes a total, hence the added sizes. A
// total of 100 keys needs 128 slots, since 64 slots hold at most 56.
void MappingTable::reserve_addresses(std::size_t macs, std::size_t eui64s, std::size_t ips) {
  if (macs != 0) {
    mac_map_.reserve(mac_map_.size() + macs);
    mac_used_.reserve(mac_used_.size() + macs);
  }
  if (eui64s != 0) {
    eui64_map_.reserve(eui64_map_.size() + eui64s);
    eui64_used_.reserve(eui64_used_.size() + eui64s);
  }
  if (ips != 0) ip_map_.reserve(ip_map_.size() + ips);
}

// The pointer leads into ip4_tables_ and may dangle after the next store_ip4_permutation, so it
// must not be kept across one.
const MappingTable::OctetTable* MappingTable::find_ip4_permutation(std::uint32_t key) const {
  const std::uint32_t* i = ip4_index_.find(key);
  return i ? &ip4_tables_[*i] : nullptr;
}

const MappingTable::OctetTable& MappingTable::store_ip4_permutation(std::uint32_t key, const OctetTable& table) {
  // A full cache is dropped whole. Both containers are cleared together because the index holds
  // positions in ip4_tables_; a dropped permutation is simply not found until it is stored again.
  if (ip4_tables_.size() >= kMaxIp4Permutations) {
    ip4_tables_.clear();
    ip4_index_.clear();
  }
  // The size before the push_back is the new table's position. The key should be absent, as insert
  // keeps the first position recorded for a key.
  ip4_index_.insert(key, static_cast<std::uint32_t>(ip4_tables_.size()));
  ip4_tables_.push_back(table);
  return ip4_tables_[ip4_tables_.size() - 1];
}

TableGroups table_groups(const std::vector<TableEntry>& entries) {
  // Tables hold a handful of kinds: a linear search per entry is the fastest here.
  TableGroups groups;
  for (const auto& e : entries) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == e.kind; });
    if (it == groups.end())
      groups.emplace_back(e.kind, 1);
    else
      ++it->second;
  }
  return groups;
}

TableGroups table_groups(const TableEntries& entries) { return entries.groups(); }

void MappingTable::swap(MappingTable& other) noexcept {
  static_assert(
      std::is_nothrow_swappable_v<TableEntries> && std::is_nothrow_swappable_v<mapping::TextMap<std::size_t>> &&
      std::is_nothrow_swappable_v<mapping::TextMap<mapping::StringSet>> &&
      std::is_nothrow_swappable_v<mapping::FixedMap<IpAddress, IpAddress>> &&
      std::is_nothrow_swappable_v<mapping::FixedSet<MacBytes>> && std::is_nothrow_swappable_v<decltype(ip4_tables_)> &&
      std::is_nothrow_swappable_v<decltype(recent_groups_)>);
  // The stored hashes were computed under this key, so it must move along with the maps. Likewise
  // the recent ids only make sense with their own groups_: a member added to the class needs its
  // swap here too.
  std::swap(hash_key_, other.hash_key_);
  std::swap(entries_, other.entries_);
  groups_.swap(other.groups_);
  std::swap(group_ids_, other.group_ids_);
  std::swap(recent_groups_, other.recent_groups_);
  std::swap(recent_count_, other.recent_count_);
  std::swap(recent_next_, other.recent_next_);
  std::swap(reserved_tokens_, other.reserved_tokens_);
  std::swap(mac_map_, other.mac_map_);
  std::swap(mac_used_, other.mac_used_);
  std::swap(eui64_map_, other.eui64_map_);
  std::swap(eui64_used_, other.eui64_used_);
  std::swap(ip_map_, other.ip_map_);
  std::swap(ip4_index_, other.ip4_index_);
  std::swap(ip4_tables_, other.ip4_tables_);
  std::swap(seed_, other.seed_);
}

TableInfo table_info(const MappingTable& table, std::uint64_t ignored) {
  return TableInfo{table.entries().size(), table_groups(table.entries()), ignored};
}

std::vector<TableEntry> table_entries_page(const MappingTable& table, std::uint64_t offset, std::uint64_t limit) {
  const auto& entries = table.entries();
  if (limit == 0 || offset >= entries.size()) return {};
  // The check above keeps the subtraction from wrapping. With 250 entries, offset 200 and limit
  // 100, at most the 50 remaining entries are copied.
  const std::uint64_t n = std::min({limit, entries.size() - offset, kTableEntriesPageMax});
  std::vector<TableEntry> page;
  page.reserve(n);
  for (std::uint64_t i = offset; i < offset + n; ++i) page.push_back(entries[i].to_entry());
  return page;
}

}  // namespace velisk
