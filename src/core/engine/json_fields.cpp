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

// Takes each value of the scan as it is met: nothing of the scan is kept but its
// bounded table of paths.
class FieldLister final : public json::JsonValueSink {
 public:
  FieldLister(std::string_view text, std::size_t max_fields) : text_(text), max_fields_(max_fields) {}

  void value(const json::JsonValue& item) override {
    if (item.path_id == json::JsonPathTable::kNone) {
      truncated_ = true;
      return;
    }
    if (item.path_id >= slot_.size()) slot_.resize(item.path_id + std::size_t{1}, kUnseen);
    std::size_t& at = slot_[item.path_id];
    if (at == kLeftOut) return;
    if (at == kUnseen) {
      if (fields_.size() == max_fields_) {
        at = kLeftOut;
        truncated_ = true;
        return;
      }
      at = fields_.size();
      JsonFieldInfo info;
      info.path_id = item.path_id;
      info.kind = item.kind;
      fields_.push_back(std::move(info));
      stats_.emplace_back();
    }

    JsonFieldInfo& f = fields_[at];
    FieldStats& s = stats_[at];
    ++f.count;
    if (f.kind == json::JsonKind::Null) f.kind = item.kind;

    const auto value =
        json_scalar_text(text_, json::JsonItem{std::nullopt, item.path_id, item.start, item.end, item.kind});
    if (!value || value->empty()) return;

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

  bool truncated() const { return truncated_; }
  std::vector<JsonFieldInfo> take() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].mac = at_least_share(stats_[i].mac_hits, stats_[i].tested);
      fields_[i].ip = at_least_share(stats_[i].ip_hits, stats_[i].tested);
    }
    return std::move(fields_);
  }

 private:
  static constexpr std::size_t kUnseen = SIZE_MAX;
  static constexpr std::size_t kLeftOut = SIZE_MAX - 1;
  std::string_view text_;
  std::size_t max_fields_;
  bool truncated_ = false;
  std::vector<JsonFieldInfo> fields_;
  std::vector<FieldStats> stats_;
  std::vector<std::size_t> slot_;  // position in fields_ of each of the scan's paths, once met
};

}  // namespace

// The table also holds the paths of containers, which are not listed, and more nodes
// than paths where keys hold "." or read "[]": a few times the listing leaves room for
// those and still bounds it. Past its limits a value has no path and is left out.
json::JsonPathLimits listing_limits(std::size_t max_fields) {
  const auto times = [max_fields](std::size_t k) {
    return max_fields > (SIZE_MAX - 1) / k ? SIZE_MAX : k * max_fields + 1;
  };
  json::JsonPathLimits limits;
  limits.paths = times(4);
  limits.nodes = times(8);
  return limits;
}

Result<JsonFields, std::uint64_t> list_json_fields(std::string_view text, std::size_t max_fields) {
  const json::JsonPathLimits limits = listing_limits(max_fields);
  FieldLister lister(text, max_fields);
  auto table = json::stream_json_values(text, limits, lister);
  if (!table) return Err{table.error()};
  return JsonFields{lister.take(), std::move(*table), lister.truncated()};
}

JsonFields list_json_fields(std::string_view text, const json::JsonValueIndex& index, std::size_t max_fields) {
  // A table that stayed below the listing's limits numbers its paths as the
  // bounded one would have: every value keeps its path.
  const json::JsonPathLimits limits = listing_limits(max_fields);
  const auto& table = index.path_table();
  if (!table || table->path_count() >= limits.paths || table->node_count() >= limits.nodes) {
    auto scanned = list_json_fields(text, max_fields);
    if (scanned) return std::move(scanned).value();
    return JsonFields{};
  }
  FieldLister lister(text, max_fields);
  for (std::size_t i = 0; i < index.value_count(); ++i) lister.value(index.value(i, text));
  return JsonFields{lister.take(), table, lister.truncated()};
}

}  // namespace velisk::engine
