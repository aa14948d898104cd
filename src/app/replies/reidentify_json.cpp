#include "app/replies/reidentify_json.h"

#include "core/json/json_writer.h"
#include "core/json/string_runs.h"

namespace velisk::replies {

void write_reidentify_result(std::string& out, std::uint32_t restored_id, const reid::ReidentifyResult& result) {
  out.reserve(out.size() + result.text.size() + 64);
  json::ObjectWriter o(out);
  json::write_u64(o.key("restoredId"), restored_id);
  // The restored text is the reply's bulk: written by runs.
  json::write_string(o.key("text"), result.text);
  json::write_u64(o.key("replaced"), result.replaced);
  {
    json::ArrayWriter list(o.key("unknown"));
    for (const auto& u : result.unknown) json::write_string(list.item(), u);
    list.end();
  }
  {
    json::ArrayWriter list(o.key("near"));
    for (const auto& n : result.near) {
      json::ObjectWriter item(list.item());
      json::write_string(item.key("found"), n.found);
      json::write_string(item.key("expected"), n.expected);
      item.end();
    }
    list.end();
  }
  {
    json::ArrayWriter list(o.key("ambiguous"));
    for (const auto& a : result.ambiguous) {
      json::ObjectWriter item(list.item());
      json::write_string(item.key("replacement"), a.replacement);
      json::write_string(item.key("original"), a.original);
      item.end();
    }
    list.end();
  }
  o.end();
}

}  // namespace velisk::replies
