#pragma once
// The inside of a restore index, shared by its build and the restoring.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/addresses/address.h"
#include "core/reid/prefix_pattern.h"
#include "core/search/literal_automaton.h"

namespace velisk::reid {

inline constexpr std::uint32_t kNoTarget = UINT32_MAX;

// What one replacement restores: the original of the first entry that brings
// it, and the other originals when later entries give it to other values.
struct Target {
  std::string_view replacement;      // in RestoreParts::replacements
  std::uint32_t entry = 0;           // the first entry that brings it
  std::uint32_t others = kNoTarget;  // in RestoreParts::others
  bool numbered = false;
};

using IpKey = std::array<std::uint8_t, 17>;  // the family, then the bytes

struct IpKeyHash {
  std::size_t operator()(const IpKey& k) const {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
  }
};

inline IpKey ip_key(const IpAddress& ip) {
  IpKey k{};
  k[0] = ip.v6 ? 6 : 4;
  std::memcpy(k.data() + 1, ip.storage.data(), ip.storage.size());
  return k;
}

inline std::uint64_t hardware_key(std::span<const std::uint8_t> bytes) {
  std::uint64_t k = 0;
  for (std::uint8_t b : bytes) k = (k << 8) | b;
  return k;
}

// One numbering prefix, with the expression that finds its tokens and
// whether it searches the folded copy of the text or the plain one.
struct PrefixSearch {
  std::string prefix;
  PrefixPattern pattern;
  bool folded = false;
};

struct RestoreParts {
  std::size_t entry_count = 0;
  // A searched replacement holds a line feed: the text is not cut into pieces.
  bool line_feed_in_replacement = false;
  // Every replacement a target names, one after another: bytes that stay
  // in place however the parts are moved.
  std::unique_ptr<char[]> replacements;
  std::vector<Target> targets;
  std::vector<std::vector<std::uint32_t>> others;  // entries
  std::unordered_map<std::uint64_t, std::uint32_t> mac;
  std::unordered_map<std::uint64_t, std::uint32_t> eui64;
  std::unordered_map<IpKey, std::uint32_t, IpKeyHash> ip;
  std::unordered_map<std::string_view, std::uint32_t> literal;
  std::unordered_map<std::string_view, std::uint32_t> shorts;
  std::vector<std::uint32_t> short_order;  // targets in table order

  // The exact search over the literal replacements, in table order, and
  // their targets by pattern, side by side: one read per match.
  std::optional<search::LiteralAutomaton> exact;
  std::vector<Target> exact_targets;
  // The search over the folded literal replacements; a target by pattern, or
  // none (`usable` false) when two replacements differ only in letter case.
  std::optional<search::LiteralAutomaton> folded;
  std::vector<Target> folded_targets;
  std::vector<bool> folded_usable;
  // The short replacements, searched only to report them as ambiguous.
  std::optional<search::LiteralAutomaton> short_search;
  std::vector<PrefixSearch> prefixes;  // by ascending prefix bytes
};

}  // namespace velisk::reid
