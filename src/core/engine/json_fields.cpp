#include "core/engine/json_fields.h"

#include <algorithm>
#include <cstdint>

#include "core/engine/address_hints.h"
#include "core/engine/json_scalar_text.h"
#include "core/json/path_table.h"
#include "core/text/utf8.h"

namespace velisk::engine {
namespace {

struct FieldStats {
  std::uint64_t tested = 0;  // at most kFieldAddressTests
  std::uint64_t mac_hits = 0;
  std::uint64_t ip_hits = 0;
};

// The first `n` characters of a value.
std::string_view first_chars(std::string_view value, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n && pos < value.size(); ++k) pos += text::utf8_step(value, pos).length;
  return value.substr(0, pos);
}

bool at_least_share(std::uint64_t hits, std::uint64_t tested) {
  return static_cast<float>(hits) / static_cast<float>(std::max<std::uint64_t>(tested, 1)) >= 0.6f;
}

}  // namespace

Result<JsonFields, std::uint64_t> list_json_fields(std::string_view text) {
  // Only the values are read: their owners and the keys are not kept.
  json::JsonValueScan scan;
  if (auto scanned = json::scan_json_values(text, {}, scan); !scanned) return Err{scanned.error()};

  std::vector<JsonFieldInfo> fields;
  std::vector<FieldStats> stats;
  // Position in `fields` of each of the scan's distinct paths, once met.
  constexpr std::size_t kUnseen = SIZE_MAX;
  std::vector<std::size_t> slot(scan.path_count(), kUnseen);
  for (const json::JsonValue& item : scan.values) {
    if (item.path_id >= slot.size()) slot.resize(item.path_id + std::size_t{1}, kUnseen);
    std::size_t& at = slot[item.path_id];
    if (at == kUnseen) {
      at = fields.size();
      JsonFieldInfo info;
      info.path_id = item.path_id;
      info.kind = item.kind;
      fields.push_back(std::move(info));
      stats.emplace_back();
    }

    JsonFieldInfo& f = fields[at];
    FieldStats& s = stats[at];
    ++f.count;
    if (f.kind == json::JsonKind::Null) f.kind = item.kind;

    const auto value = json_scalar_text(text, json::JsonItem{std::nullopt, item.path_id, item.start, item.end, item.kind});
    if (!value || value->empty()) continue;

    if (f.samples.size() < kFieldSamples) {
      const std::string_view cut = first_chars(*value, kFieldSampleChars);
      if (std::find(f.samples.begin(), f.samples.end(), cut) == f.samples.end()) f.samples.emplace_back(cut);
    }
    if (s.tested < kFieldAddressTests) {
      ++s.tested;
      // A value that passes the MAC test is not tried as an IP address.
      if (holds_mac(*value)) {
        ++s.mac_hits;
      } else if (holds_ip(*value)) {
        ++s.ip_hits;
      }
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].mac = at_least_share(stats[i].mac_hits, stats[i].tested);
    fields[i].ip = at_least_share(stats[i].ip_hits, stats[i].tested);
  }
  return JsonFields{std::move(fields), std::move(scan.path_table)};
}

}  // namespace velisk::engine
