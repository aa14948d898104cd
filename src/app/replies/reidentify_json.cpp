/*
 * Writes a restoring's reply as fragments that only make valid JSON when put together in order:
 * the head, the restored text as a JSON string, then the tail. The head leaves its object open and
 * the tail closes it, so neither can be sent alone.
 */
#include "app/replies/reidentify_json.h"

#include "core/json/json_writer.h"
#include "core/json/string_runs.h"

namespace velisk::replies {

// Stops right after a colon: for id 7 it gives {"restoredId":7,"text": and a value must follow.
void write_reidentify_head(std::string& out, std::uint32_t restored_id) {
  out += "{\"restoredId\":";
  json::write_u64(out, restored_id);
  out += ",\"text\":";
}

// Starts with a comma, so it must come straight after the text's string.
void write_reidentify_tail(std::string& out, const reid::ReidentifyResult& result) {
  out += ",\"replaced\":";
  json::write_u64(out, result.replaced);
  out += ",\"unknown\":";
  {
    json::ArrayWriter list(out);
    for (const auto& u : result.unknown) json::write_string(list.item(), u);
    list.end();
  }
  out += ",\"near\":";
  {
    json::ArrayWriter list(out);
    for (const auto& n : result.near) {
      json::ObjectWriter item(list.item());
      json::write_string(item.key("found"), n.found);
      json::write_string(item.key("expected"), n.expected);
      item.end();
    }
    list.end();
  }
  out += ",\"ambiguous\":";
  {
    json::ArrayWriter list(out);
    for (const auto& a : result.ambiguous) {
      json::ObjectWriter item(list.item());
      json::write_string(item.key("replacement"), a.replacement);
      json::write_string(item.key("original"), a.original);
      item.end();
    }
    list.end();
  }
  out += '}';
}

void write_reidentify_result(std::string& out, std::uint32_t restored_id, const reid::ReidentifyResult& result) {
  // Room for the text and 64 bytes more, to spare regrowth; escapes or long lists may still make
  // the string grow.
  out.reserve(out.size() + result.text.size() + 64);
  write_reidentify_head(out, restored_id);
  // The restored text is the reply's bulk: written by runs.
  json::write_string(out, result.text);
  write_reidentify_tail(out, result);
}

}  // namespace velisk::replies
