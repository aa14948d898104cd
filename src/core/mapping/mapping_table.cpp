#include "core/mapping/mapping_table.h"

#include <algorithm>

#include "core/json/json_writer.h"

namespace velisk {

TableGroups table_groups(const std::vector<TableEntry>& entries) {
  // Tables hold a handful of kinds: a linear search per entry is the fastest here.
  TableGroups groups;
  for (const auto& e : entries) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == e.kind; });
    if (it == groups.end())
      groups.emplace_back(e.kind, 1);
    else
      ++it->second;
  }
  return groups;
}

TableInfo table_info(const MappingTable& table, std::uint64_t ignored) {
  return TableInfo{table.entries().size(), table_groups(table.entries()), ignored};
}

void write_table_info(std::string& out, const TableInfo& info) {
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("count"), info.count);
  json::ArrayWriter groups(obj.key("groups"));
  for (const auto& [kind, n] : info.groups) {
    json::ArrayWriter pair(groups.item());
    json::write_string(pair.item(), kind);
    json::write_u64(pair.item(), n);
    pair.end();
  }
  groups.end();
  json::write_u64(obj.key("ignored"), info.ignored);
  obj.end();
}

void write_table_entry(std::string& out, const TableEntry& entry) {
  json::ObjectWriter obj(out);
  json::write_string(obj.key("kind"), entry.kind);
  json::write_string(obj.key("replacement"), entry.replacement);
  json::write_string(obj.key("original"), entry.original);
  obj.end();
}

std::vector<TableEntry> table_entries_page(const MappingTable& table, std::uint64_t offset,
                                           std::uint64_t limit) {
  const auto& entries = table.entries();
  if (limit == 0 || offset >= entries.size()) return {};
  const std::uint64_t n = std::min({limit, entries.size() - offset, kTableEntriesPageMax});
  const auto first = entries.begin() + static_cast<std::ptrdiff_t>(offset);
  return {first, first + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace velisk
