/*
 * Writes the mapping table's summary and its single entries as separate JSON objects, each
 * appended to the caller's string.
 */
#include "app/replies/table_json.h"

#include "core/json/json_writer.h"

namespace velisk::replies {

void write_table_info(std::string& out, const TableInfo& info) {
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("count"), info.count);
  json::ArrayWriter groups(obj.key("groups"));
  // Each group is a two-item array, in the order of info.groups: kind "a" with 3 and kind "b" with
  // 1 give [["a",3],["b",1]].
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

}  // namespace velisk::replies
