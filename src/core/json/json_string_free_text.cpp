/*
 * Replaces free text inside one JSON string token. The token is turned into its plain text, the
 * matcher's replacements are collected for that text and applied to it, and the result is written
 * out again as a quoted, escaped token.
 */
#include "core/json/json_string_free_text.h"

#include <utility>

#include "core/engine/json_scalar_text.h"
#include "core/engine/span_replacements.h"
#include "core/json/json_writer.h"
#include "core/json/scan.h"

namespace velisk::json {

// The view points into `token` or into `buffer`, so both must outlive it. When json_scalar_text
// gives no value, the text is empty rather than an error.
std::string_view json_string_text(std::string_view token, std::string& buffer) {
  // Without a backslash the scan saw no quote inside either, so the inside is
  // the text whether or not the reader would accept it.
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
      token.find('\\') == std::string_view::npos)
    return token.substr(1, token.size() - 2);
  JsonItem whole;
  whole.end = token.size();
  whole.kind = JsonKind::String;
  buffer = engine::json_scalar_text(token, whole).value_or(std::string());
  return buffer;
}

Result<std::optional<std::string>, engine::FreeTextError> replace_in_json_string(
    const engine::FreeTextMatcher& matcher, std::string_view token, MappingTable& table,
    engine::ResultStats& stats, engine::FreeTextScratch& scratch) {
  std::string buffer;
  const std::string_view text = json_string_text(token, buffer);
  engine::SpanReplacements map;
  auto done = engine::replace_free_text(matcher, text, map, table, stats, scratch);
  if (!done) return Err{std::move(done.error())};
  // An empty optional tells the caller that nothing was replaced, so no new token is built.
  if (map.empty()) return std::optional<std::string>();
  const std::string rebuilt = engine::apply_replacements(std::move(map), text);
  std::string written;
  written.reserve(rebuilt.size() + 2);
  write_string(written, rebuilt);
  return std::optional<std::string>(std::move(written));
}

}  // namespace velisk::json
