/*
 * Writes a text preview as one JSON object in a single pass, appended to the caller's string.
 * Nested lists are opened and ended in turn on the same output, so the order of the statements is
 * the order of the members in the reply.
 */
#include "app/replies/preview_json.h"

#include <charconv>

#include "core/config/settings_write.h"
#include "core/json/json_writer.h"

namespace velisk::replies {

// Without a precision, to_chars gives the shortest digits that read back as the same float, and 32
// bytes hold any of them, so `ec` is not looked at. A whole value such as 1 comes out as "1" and
// becomes "1.0", while 0.925 stays as it is.
std::string float_json_text(float value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string out(buf, end);
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

void write_preview(std::string& out, const engine::Preview& p) {
  json::ObjectWriter obj(out);
  config::write_separator_field(obj, p.separator);
  // The digits are already JSON, so they are appended as they are, without quotes.
  obj.key("confidence") += float_json_text(p.confidence);
  json::write_u64(obj.key("ncols"), p.ncols);
  json::write_u64(obj.key("maxCols"), p.max_cols);
  if (p.header) {
    json::ArrayWriter cells(obj.key("header"));
    for (const auto& c : *p.header) json::write_string(cells.item(), c);
    cells.end();
  } else {
    // A text without a header still gets the key, as null.
    json::write_null(obj.key("header"));
  }
  {
    json::ArrayWriter rows(obj.key("rows"));
    for (const auto& row : p.rows) {
      json::ObjectWriter r(rows.item());
      json::write_u64(r.key("lineNo"), row.line_no);
      json::ArrayWriter cells(r.key("cells"));
      for (const auto& c : row.cells) json::write_string(cells.item(), c);
      cells.end();
      json::write_bool(r.key("irregular"), row.irregular);
      r.end();
    }
    rows.end();
  }
  json::write_u64(obj.key("totalRecords"), p.total_records);
  json::write_u64(obj.key("irregularCount"), p.irregular_count);
  json::write_u64_array(obj.key("irregularLines"), p.irregular_lines);
  {
    json::ArrayWriter hints(obj.key("hints"));
    for (const auto& h : p.hints) {
      json::ObjectWriter o(hints.item());
      json::write_bool(o.key("mac"), h.mac);
      json::write_bool(o.key("ip"), h.ip);
      o.end();
    }
    hints.end();
  }
  {
    json::ArrayWriter raw(obj.key("rawLines"));
    for (const auto line : p.raw_lines) json::write_string(raw.item(), line);
    raw.end();
  }
  json::write_bool(obj.key("headerSuspect"), p.header_suspect);
  // Only a cut reply carries it, so every other reply keeps its shape.
  if (p.truncated) json::write_bool(obj.key("truncated"), true);
  obj.end();
}

}  // namespace velisk::replies
