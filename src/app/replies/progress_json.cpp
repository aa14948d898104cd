/*
 * Turns a progress event into a JSON string of its own, returned by value for the caller to send.
 */
#include "app/replies/progress_json.h"

#include "core/json/json_writer.h"

namespace velisk::replies {

std::string progress_json(engine::ProgressEvent event) {
  std::string out;
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("done"), event.done);
  json::write_u64(obj.key("total"), event.total);
  obj.end();
  return out;
}

}  // namespace velisk::replies
