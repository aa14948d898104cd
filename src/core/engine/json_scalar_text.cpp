/*
 * Cuts one scalar out of the document by the scanner's positions and gives its text, with a
 * fallback for strings that do not decode.
 */
#include "core/engine/json_scalar_text.h"

#include <algorithm>

namespace velisk::engine {

std::optional<std::string> json_scalar_text(std::string_view document, const json::JsonItem& item) {
  if (item.kind == json::JsonKind::Null) return std::nullopt;
  const std::size_t start = std::min<std::size_t>(item.start, document.size());
  // The start is already within the document, as clamp needs of its lower bound; an end before it
  // gives an empty token.
  const std::size_t end = std::clamp<std::size_t>(item.end, start, document.size());
  std::string_view token = document.substr(start, end - start);
  if (item.kind != json::JsonKind::String) return std::string(token);
  if (auto decoded = json::decode_json_key(token)) return decoded;
  while (!token.empty() && token.front() == '"') token.remove_prefix(1);
  while (!token.empty() && token.back() == '"') token.remove_suffix(1);
  return std::string(token);
}

}  // namespace velisk::engine
