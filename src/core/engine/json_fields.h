#pragma once
// The field paths of a JSON document, with how often each occurs, the kind of
// its values, a few samples and whether its values look like MAC or IP
// addresses. The page's reply is written from it by app/replies/json_fields_json.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/scan.h"
#include "core/result.h"

namespace velisk::engine {

inline constexpr std::size_t kFieldSamples = 3;
inline constexpr std::size_t kFieldSampleChars = 60;
inline constexpr std::uint64_t kFieldAddressTests = 50;
// The paths one listing holds at most, which also bounds what it keeps whatever the text.
// Each is a row of the page, which draws them all again at each change of a mode; a text
// with more distinct paths has keys that are data (ids, dates), where a rule per path
// means little.
inline constexpr std::size_t kFieldListLimit = 1000;

struct JsonFieldInfo {
  std::uint32_t path_id = 0;                   // its text is in JsonFields::paths
  std::uint64_t count = 0;                     // nulls and empty strings included
  json::JsonKind kind = json::JsonKind::Null;  // of the first value that is not null
  std::vector<std::string> samples;            // distinct, each cut to its first characters
  bool mac = false;
  bool ip = false;
  bool operator==(const JsonFieldInfo&) const = default;
};

// The listing, with the scan's paths: a path's text is built only when it is written.
struct JsonFields {
  std::vector<JsonFieldInfo> fields;
  std::shared_ptr<const json::JsonPathTable> paths;
  // The text holds values the listing left out: those of the paths past its limit. Where
  // keys hold "." or read "[]", a listed path may also be reached through keys the bounded
  // table could not take in; its count is then a lower bound.
  bool truncated = false;
};

// The first `max_fields` paths in the order of their first appearance, or the byte
// position where the text stops being JSON. The whole text is read either way.
Result<JsonFields, std::uint64_t> list_json_fields(std::string_view text, std::size_t max_fields = kFieldListLimit);

// The same listing from the index kept when `text` was opened (made from this
// very text): the text is not scanned again unless its paths are past what
// the bounded table of a listing takes.
JsonFields list_json_fields(std::string_view text, const json::JsonValueIndex& index,
                            std::size_t max_fields = kFieldListLimit);

}  // namespace velisk::engine
