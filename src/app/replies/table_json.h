#pragma once
// The mapping table's replies as the page reads them: its summary and its entries.
#include <string>

#include "core/mapping/mapping_table.h"

namespace velisk::replies {

// {count, groups: [[kind, n]…], ignored}
void write_table_info(std::string& out, const TableInfo& info);
// {kind, replacement, original}
void write_table_entry(std::string& out, const TableEntry& entry);

}  // namespace velisk::replies
