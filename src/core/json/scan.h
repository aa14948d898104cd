#pragma once
// One pass over a JSON text that records every scalar with its field path and byte span,
// every object's members and every key, without building a tree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/result.h"

namespace velisk::json {

enum class JsonKind : std::uint8_t { String = 0, Number = 1, Boolean = 2, Null = 3 };

// The object (index in JsonScan::objects) and member (index in its list) that hold a value.
struct JsonOwner {
  std::uint64_t object = 0;
  std::uint64_t member = 0;
  bool operator==(const JsonOwner&) const = default;
};

struct JsonItem {
  std::optional<JsonOwner> owner;  // absent for an array element
  std::string path;
  std::uint64_t start = 0;  // first byte of the value (a string's opening quote)
  std::uint64_t end = 0;    // just after its last byte (after a string's closing quote)
  JsonKind kind = JsonKind::Null;
  bool operator==(const JsonItem&) const = default;
};

struct JsonMember {
  std::uint64_t key_start = 0;  // the key's opening quote
  std::uint64_t value_end = 0;  // just after the member's value, containers included
  bool operator==(const JsonMember&) const = default;
};

// Half-open span of a key token, quotes included.
struct JsonKeySpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const JsonKeySpan&) const = default;
};

struct JsonScan {
  std::vector<JsonItem> items;                 // every scalar, in text order
  std::vector<std::vector<JsonMember>> objects;  // per object, in the order of their opening braces
  std::vector<JsonKeySpan> keys;               // every key, in text order

  const std::vector<JsonKeySpan>& key_spans() const { return keys; }
};

// Containers nested deeper than this are refused at the bracket that goes too deep.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The scan of one or more top-level objects or arrays, or the byte offset of the first fault.
Result<JsonScan, std::uint64_t> scan_json(std::string_view text);

// The decoded text of a key token (quotes included): escapes resolved, surrogate pairs
// joined. None for a raw control character, a bad escape or a lone surrogate.
std::optional<std::string> decode_json_key(std::string_view token);

}  // namespace velisk::json
