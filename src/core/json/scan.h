#pragma once
// One pass over a JSON text that records every scalar with its field path and byte span,
// every object's members and every key, without building a tree.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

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
  // Number of the field path (e.g. a.b[].c) among the distinct paths of the scan that made
  // the item: its text is JsonScan::path(path_id). Equal texts, equal numbers, so per-path
  // work can be done once per number.
  std::uint32_t path_id = 0;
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

// The member lists of every object, numbered in the order of their opening braces. Held
// flat, so a text of many small objects costs no list per object.
class JsonObjects {
 public:
  std::size_t size() const { return ranges_.size(); }
  bool empty() const { return ranges_.empty(); }
  std::span<const JsonMember> operator[](std::size_t object) const {
    const Range& r = ranges_[object];
    return {members_.data() + r.begin, r.count};
  }
  // Room for this many members and objects, backed in large pages as it fills.
  void reserve(std::size_t members, std::size_t objects);

 private:
  friend class JsonScanner;
  struct Range {
    std::size_t begin = 0;
    std::size_t count = 0;
  };
  std::vector<JsonMember> members_;
  std::vector<Range> ranges_;
};

class JsonPathTable;

struct JsonScan {
  std::vector<JsonItem> items;  // every scalar, in text order
  JsonObjects objects;
  std::vector<JsonKeySpan> keys;  // every key, in text order

  // The distinct paths of the items (and of the containers that hold them), numbered as
  // JsonItem::path_id. Their texts are built on each call.
  std::size_t path_count() const;
  std::string path(std::uint32_t path_id) const;
  void append_path(std::string& out, std::uint32_t path_id) const;
  // Bytes the scan holds for its paths.
  std::size_t path_footprint() const;

  std::shared_ptr<const JsonPathTable> path_table;  // shared by copies of the scan
};

// A scalar as a pass over the values needs it, in 24 bytes: its span, kind and path.
struct JsonValue {
  std::uint64_t start = 0;  // as JsonItem
  std::uint64_t end = 0;
  std::uint32_t path_id = 0;
  JsonKind kind = JsonKind::Null;
  bool operator==(const JsonValue&) const = default;
};

// What a scan of values keeps besides the values: a large document holds
// many more scalars than a pass needs parts of, and each part costs memory
// in proportion to the text.
struct JsonValueParts {
  bool keys = false;    // every key, in text order
  bool owners = false;  // each value's owner, and the objects' member lists
};

// The scan of a pass: the same scalars, paths and (when asked) keys and
// member lists as JsonScan, held compactly.
struct JsonValueScan {
  static constexpr std::uint64_t kNoObject = UINT64_MAX;

  std::vector<JsonValue> values;  // every scalar, in text order
  // With JsonValueParts::owners, one per value: object kNoObject for an array element.
  std::vector<JsonOwner> owners;
  JsonObjects objects;            // with JsonValueParts::owners
  std::vector<JsonKeySpan> keys;  // with JsonValueParts::keys

  std::size_t path_count() const;
  std::string path(std::uint32_t path_id) const;
  std::shared_ptr<const JsonPathTable> path_table;
};

// Offset of the quote closing a string whose opening quote is at `open`, or
// npos. A backslash escapes the byte after it, so a quote is escaped exactly
// when an odd run of backslashes precedes it.
std::size_t closing_quote(std::string_view text, std::size_t open);

// What a document keeps of its one scan for every run on it: each scalar's
// span and path, and where each key starts, in 32-bit offsets (12 and 4
// bytes). A scalar's kind is read again from its first byte and a key's end
// from its closing quote, so the index answers with the text it was made from.
class JsonValueIndex {
 public:
  // Longer texts keep no index: their runs scan them again.
  static constexpr std::uint64_t kMaxText = UINT32_MAX;

  JsonValueIndex() = default;
  JsonValueIndex(const JsonValueIndex&) = default;
  JsonValueIndex(JsonValueIndex&&) noexcept = default;
  JsonValueIndex& operator=(const JsonValueIndex&) = default;
  JsonValueIndex& operator=(JsonValueIndex&&) noexcept = default;
  // Gives the pages of its lists back to the system: a run frees the index
  // just before it writes its output, and pages kept for reuse would stay
  // beside the output, where a pass's own scan was reused whole by it.
  ~JsonValueIndex();

  std::size_t value_count() const { return values_.size(); }
  JsonValue value(std::size_t i, std::string_view text) const {
    const Value& v = values_[i];
    return JsonValue{v.start, v.end, v.path_id, kind_at(text[v.start])};
  }
  std::size_t key_count() const { return keys_.size(); }
  std::uint64_t key_start(std::size_t k) const { return keys_[k]; }
  JsonKeySpan key(std::size_t k, std::string_view text) const {
    return JsonKeySpan{keys_[k], closing_quote(text, keys_[k]) + 1};
  }

  std::size_t path_count() const;
  std::string path(std::uint32_t path_id) const;
  const std::shared_ptr<const JsonPathTable>& path_table() const { return path_table_; }
  // Bytes the lists hold room for (room never written is never backed), and the paths'.
  std::size_t footprint() const;

 private:
  friend class JsonScanner;
  friend Status<std::uint64_t> index_json(std::string_view text, JsonValueIndex& out);
  struct Value {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t path_id = 0;
  };
  static JsonKind kind_at(char first) {
    switch (first) {
      case '"': return JsonKind::String;
      case 't':
      case 'f': return JsonKind::Boolean;
      case 'n': return JsonKind::Null;
      default: return JsonKind::Number;
    }
  }
  std::vector<Value> values_;
  std::vector<std::uint32_t> keys_;  // opening quotes
  std::shared_ptr<const JsonPathTable> path_table_;
};

struct JsonPathLimits;

// What a streaming scan hands each scalar to, as it is met.
class JsonValueSink {
 public:
  virtual ~JsonValueSink() = default;
  virtual void value(const JsonValue& v) = 0;
};

// Containers nested deeper than this are refused at the bracket that goes too deep.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The scan of one or more top-level objects or arrays, or the byte offset of the first fault.
Result<JsonScan, std::uint64_t> scan_json(std::string_view text);

// Whether scan_json would succeed, and the same fault offset when it would
// not, without keeping anything of the scan.
Status<std::uint64_t> check_json(std::string_view text);

// The same into `out`, reusing the capacity of its lists; on failure `out` is left empty.
Status<std::uint64_t> scan_json(std::string_view text, JsonScan& out);

// The index of a text of at most JsonValueIndex::kMaxText bytes into `out`,
// with the same faults as scan_json (a longer text fails at kMaxText); on
// failure `out` is left empty. Room for
// the lists is reserved from a count of the text's separators, so that they
// are written once.
Status<std::uint64_t> index_json(std::string_view text, JsonValueIndex& out);

// The scan of values into `out`, reusing the capacity of its lists; only the
// parts asked for are kept. The same faults as scan_json; on failure `out` is
// left empty.
Status<std::uint64_t> scan_json_values(std::string_view text, JsonValueParts parts, JsonValueScan& out);

// A scan that keeps no value: each scalar goes to `sink` as it is met, with the path
// number JsonPathTable::kNone when the table's limits left its path out. Gives the table
// of the paths, or the same fault as scan_json; the sink may have taken values by then.
Result<std::shared_ptr<const JsonPathTable>, std::uint64_t> stream_json_values(std::string_view text,
                                                                               const JsonPathLimits& limits,
                                                                               JsonValueSink& sink);

// The decoded text of a key token (quotes included): escapes resolved, surrogate pairs
// joined. None for a raw control character, a bad escape or a lone surrogate.
std::optional<std::string> decode_json_key(std::string_view token);

}  // namespace velisk::json
