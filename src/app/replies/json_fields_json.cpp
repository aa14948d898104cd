/*
 * Turns a field listing into one JSON object, appended to the caller's string as it goes. The
 * nested writers all write into that one string, so each inner object or array is ended before its
 * parent takes another key or item.
 */
#include "app/replies/json_fields_json.h"

#include "core/json/json_writer.h"
#include "core/json/path_table.h"

namespace velisk::replies {

std::string_view json_kind_name(json::JsonKind kind) {
  switch (kind) {
    case json::JsonKind::String: return "str";
    case json::JsonKind::Number: return "num";
    case json::JsonKind::Boolean: return "bool";
    case json::JsonKind::Null: return "null";
  }
  // Reached only by a value outside the four cases above.
  return "null";
}

void write_json_fields(std::string& out, const engine::JsonFields& fields) {
  json::ObjectWriter reply(out);
  json::ArrayWriter list(reply.key("fields"));
  std::string path;  // one at a time: all of them at once may be far larger than the text
  for (const auto& f : fields.fields) {
    // The buffer is reused from field to field: left uncleared, a path would follow the text of
    // the one before it.
    path.clear();
    fields.paths->append_path(path, f.path_id);
    json::ObjectWriter obj(list.item());
    json::write_string(obj.key("path"), path);
    json::write_u64(obj.key("count"), f.count);
    json::write_string(obj.key("kind"), json_kind_name(f.kind));
    json::ArrayWriter samples(obj.key("samples"));
    for (const auto& s : f.samples) json::write_string(samples.item(), s);
    samples.end();
    json::write_bool(obj.key("mac"), f.mac);
    json::write_bool(obj.key("ip"), f.ip);
    obj.end();
  }
  list.end();
  json::write_bool(reply.key("truncated"), fields.truncated);
  reply.end();
}

}  // namespace velisk::replies
