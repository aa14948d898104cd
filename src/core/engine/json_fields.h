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

struct JsonFieldInfo {
  std::uint32_t path_id = 0;  // its text is in JsonFields::paths
  std::uint64_t count = 0;  // nulls and empty strings included
  json::JsonKind kind = json::JsonKind::Null;  // of the first value that is not null
  std::vector<std::string> samples;  // distinct, each cut to its first characters
  bool mac = false;
  bool ip = false;
  bool operator==(const JsonFieldInfo&) const = default;
};

// The listing, with the scan's paths: a path's text is built only when it is written.
struct JsonFields {
  std::vector<JsonFieldInfo> fields;
  std::shared_ptr<const json::JsonPathTable> paths;
};

// The paths in the order of their first appearance, or the byte position
// where the text stops being JSON.
Result<JsonFields, std::uint64_t> list_json_fields(std::string_view text);

}  // namespace velisk::engine
