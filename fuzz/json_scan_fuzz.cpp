// The JSON scanner: on success every span lies in the text, in order, with a
// path that exists, and every key decodes; on failure the position is inside
// the text. A text that the tree parser takes as one container within the
// depth bound is taken too.
#include <string>

#include <nlohmann/json.hpp>

#include "core/json/scan.h"
#include "fuzz_check.h"

using namespace velisk;

namespace {

// Depth of the deepest container, the top one counting 1.
std::size_t depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  if (value.is_structured())
    for (const auto& child : value) deepest = std::max(deepest, depth(child));
  return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  json::JsonScan scan;
  const auto status = json::scan_json(text, scan);
  if (!status) {
    FUZZ_CHECK(status.error() <= text.size());
    FUZZ_CHECK(scan.items.empty() && scan.keys.empty() && scan.objects.empty());
  } else {
    std::uint64_t at = 0;
    for (const json::JsonItem& item : scan.items) {
      FUZZ_CHECK(at <= item.start && item.start < item.end && item.end <= text.size());
      at = item.end;
      FUZZ_CHECK(item.path_id < scan.path_count());
      if (item.kind == json::JsonKind::String) {
        // A value's content is not examined, only its quotes.
        FUZZ_CHECK(item.end - item.start >= 2 && text[item.start] == '"' && text[item.end - 1] == '"');
      }
      if (item.owner) {
        FUZZ_CHECK(item.owner->object < scan.objects.size());
        FUZZ_CHECK(item.owner->member < scan.objects[item.owner->object].size());
      }
    }
    at = 0;
    for (const json::JsonKeySpan& key : scan.keys) {
      FUZZ_CHECK(at <= key.start && key.start + 2 <= key.end && key.end <= text.size());
      at = key.end;
      // An undecodable key fails the scan.
      FUZZ_CHECK(json::decode_json_key(text.substr(key.start, key.end - key.start)).has_value());
    }
    for (std::size_t o = 0; o < scan.objects.size(); ++o)
      for (const json::JsonMember& member : scan.objects[o])
        FUZZ_CHECK(member.key_start < member.value_end && member.value_end <= text.size());
    std::string path;
    for (std::uint32_t id = 0; id < scan.path_count(); ++id) scan.append_path(path, id);
  }

  // The index a document keeps is the same scan: the same fault, or the same
  // scalars (kinds read from the text), paths and keys.
  {
    json::JsonValueScan values;
    json::JsonValueIndex index;
    const auto scanned = json::scan_json_values(text, json::JsonValueParts{true, false}, values);
    const auto indexed = json::index_json(text, index);
    FUZZ_CHECK(scanned.ok() == indexed.ok());
    if (!scanned) {
      FUZZ_CHECK(scanned.error() == indexed.error());
    } else {
      FUZZ_CHECK(index.value_count() == values.values.size() && index.key_count() == values.keys.size());
      for (std::size_t i = 0; i < values.values.size(); ++i) FUZZ_CHECK(index.value(i, text) == values.values[i]);
      for (std::size_t k = 0; k < values.keys.size(); ++k) FUZZ_CHECK(index.key(k, text) == values.keys[k]);
      FUZZ_CHECK(index.path_count() == values.path_count());
    }
  }

  // One-way only: the scanner may take more (several top-level values). The
  // tree parser stops at a NUL byte as at the end, so such texts are left out.
  if (text.find('\0') != std::string_view::npos) return 0;
  const auto tree = nlohmann::json::parse(text, nullptr, false);
  if (!tree.is_discarded() && tree.is_structured() && depth(tree) <= json::kMaxJsonDepth) FUZZ_CHECK(status.ok());
  return 0;
}
