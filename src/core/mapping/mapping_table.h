#pragma once
// The mapping table: every reversible replacement of the run, with the seed that
// keys every derived pseudonym.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velisk {

using Seed = std::array<std::uint8_t, 32>;

struct TableEntry {
  std::string kind;
  std::string replacement;
  std::string original;
  bool operator==(const TableEntry&) const = default;
};

class MappingTable {
 public:
  // An empty table that keeps the seed: no entry, every index empty.
  explicit MappingTable(const Seed& seed) : seed_(seed) {}

  const std::vector<TableEntry>& entries() const { return entries_; }
  const Seed& seed() const { return seed_; }

  // Records one replacement at the end of the entries.
  void append_entry(TableEntry entry) { entries_.push_back(std::move(entry)); }

 private:
  std::vector<TableEntry> entries_;
  Seed seed_;
};

// [kind, number of entries] in the order in which each kind first occurs.
using TableGroups = std::vector<std::pair<std::string, std::uint64_t>>;

struct TableInfo {
  std::uint64_t count = 0;
  TableGroups groups;
  std::uint64_t ignored = 0;
};

TableGroups table_groups(const std::vector<TableEntry>& entries);
TableInfo table_info(const MappingTable& table, std::uint64_t ignored = 0);
void write_table_info(std::string& out, const TableInfo& info);
void write_table_entry(std::string& out, const TableEntry& entry);

// A page of entries: from `offset`, at most min(limit, 5000, what is left).
inline constexpr std::uint64_t kTableEntriesPageMax = 5000;
std::vector<TableEntry> table_entries_page(const MappingTable& table, std::uint64_t offset,
                                           std::uint64_t limit);

}  // namespace velisk
