/*
 * Runs the free-text replacement on the decoded content of a single JSON string token, either by
 * searching afresh or by claiming a log's entries again. Both routes decode the token first, let
 * the engine fill a map of replacements over that text, and rebuild the token from the map. The
 * decoded text is a view into the token or into a local buffer, so both must stay alive until the
 * rebuild is done.
 */
#include "core/engine/json_string_free_text.h"

#include <utility>

#include "core/engine/json_scalar_text.h"
#include "core/engine/span_replacements.h"
#include "core/json/json_writer.h"
#include "core/json/scan.h"

namespace velisk::json {

std::string_view json_string_text(std::string_view token, std::string& buffer) {
  // Without a backslash the scan saw no quote inside either, so the inside is
  // the text whether or not the reader would accept it.
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"' && token.find('\\') == std::string_view::npos)
    return token.substr(1, token.size() - 2);
  JsonItem whole;
  whole.end = token.size();
  whole.kind = JsonKind::String;
  buffer = engine::json_scalar_text(token, whole).value_or(std::string());
  return buffer;
}

namespace {

// The token written anew with the claims of `map` over its decoded `text`.
std::string rewritten(engine::SpanReplacements map, std::string_view text) {
  // The spans in the map are offsets into the decoded text, so they are applied before escaping,
  // which can change lengths.
  const std::string rebuilt = engine::apply_replacements(std::move(map), text);
  std::string written;
  written.reserve(rebuilt.size() + 2);
  write_string(written, rebuilt);
  return written;
}

}  // namespace

Result<std::optional<std::string>, engine::FreeTextError> replace_in_json_string(
    const engine::FreeTextMatcher& matcher, std::string_view token, engine::Issuer& source, engine::ResultStats& stats,
    engine::FreeTextScratch& scratch, bool render) {
  std::string buffer;
  const std::string_view text = json_string_text(token, buffer);
  engine::SpanReplacements map;
  auto done = engine::replace_free_text(matcher, text, map, source, stats, scratch);
  if (!done) return Err{std::move(done.error())};
  if (map.empty()) return std::optional<std::string>();
  // An engaged but empty string still tells the caller that something was replaced, unlike the
  // disengaged optional above.
  if (!render) return std::optional<std::string>(std::string());
  return std::optional<std::string>(rewritten(std::move(map), text));
}

std::optional<std::string> replay_in_json_string(const engine::FreeTextLog& log, std::size_t& at,
                                                 std::string_view token, engine::Issuer& source,
                                                 engine::ResultStats& stats, LiveCheck* check) {
  std::string buffer;
  const std::string_view text = json_string_text(token, buffer);
  engine::SpanReplacements map;
  // A replay that returns false is dropped even if the map already holds claims, so no
  // half-replaced token gets out.
  if (!engine::replay_free_text(log, at, text, map, source, stats, check) || map.empty()) return std::nullopt;
  return rewritten(std::move(map), text);
}

}  // namespace velisk::json
