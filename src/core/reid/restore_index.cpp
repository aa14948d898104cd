#include "core/reid/restore_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/addresses/address.h"
#include "core/reid/restore_parts.h"
#include "core/text/case_map.h"
#include "core/text/utf8.h"

namespace velisk::reid {
namespace {

// The standard text forms: dotted decimal without leading zeros, or IPv6 text.
std::optional<IpAddress> parse_replacement_ip(std::string_view text) {
  if (text.find(':') != std::string_view::npos) return parse_ipv6_text(text);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t dot = text.find('.', at);
    if (dot == std::string_view::npos) dot = text.size();
    if (dot - at > 1 && text[at] == '0') return std::nullopt;
    at = dot + 1;
  }
  auto ip = parse_ip(text);
  if (ip && ip->v6) return std::nullopt;
  return ip;
}

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) n += !text::is_utf8_continuation(ch);
  return n;
}

bool all_ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<search::LiteralAutomaton> automaton(const std::vector<std::string_view>& patterns) {
  auto built = search::LiteralAutomaton::build(patterns);
  if (!built) return std::nullopt;
  return std::move(built).value();
}

template <class Entries>
class Builder {
 public:
  explicit Builder(const Entries& entries) : entries_(entries) {}

  RestoreParts run(engine::TaskRunner& runner) {
    p_.entry_count = entries_.size();
    // Room for every replacement at once, so that the views into it stay valid.
    std::size_t bytes = 0;
    for (const auto& e : entries_) bytes += std::string_view(e.replacement).size();
    p_.replacements = std::make_unique_for_overwrite<char[]>(bytes);
    p_.literal.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const auto& e = entries_[i];
      add_entry(e.kind, e.replacement, static_cast<std::uint32_t>(i));
    }
    // Each search is built from the targets alone, into parts of its own:
    // the builds may run side by side.
    runner.run(
        4,
        [this](std::size_t k) {
          switch (k) {
            case 0: build_exact(); break;
            case 1: build_folded(); break;
            case 2: build_shorts(); break;
            default: build_prefixes(); break;
          }
        },
        [] {});
    return std::move(p_);
  }

 private:
  std::string_view original(std::uint32_t entry) const { return entries_[entry].original; }

  template <class Map, class Key>
  void add(Map& map, const Key& key, std::string_view replacement, std::uint32_t entry, bool numbered,
           std::vector<std::uint32_t>* order) {
    auto [it, fresh] = map.try_emplace(key, static_cast<std::uint32_t>(p_.targets.size()));
    if (fresh) {
      p_.targets.push_back({replacement, entry, kNoTarget, numbered});
      if (order) order->push_back(it->second);
      return;
    }
    // The first entry keeps the key; one that gives it to another value makes it ambiguous.
    Target& t = p_.targets[it->second];
    if (original(entry) == original(t.entry)) return;
    if (t.others == kNoTarget) {
      t.others = static_cast<std::uint32_t>(p_.others.size());
      p_.others.emplace_back();
    }
    p_.others[t.others].push_back(entry);
  }

  // The index's own copy of a replacement, for the maps keyed by its text.
  std::string_view keep(std::string_view replacement) {
    char* at = p_.replacements.get() + kept_bytes_;
    if (!replacement.empty()) std::memcpy(at, replacement.data(), replacement.size());
    kept_bytes_ += replacement.size();
    return {at, replacement.size()};
  }

  void add_entry(std::string_view kind, std::string_view replacement, std::uint32_t entry) {
    if (kind == "ip") {
      if (auto a = parse_replacement_ip(replacement)) add(p_.ip, ip_key(*a), keep(replacement), entry, false, nullptr);
      return;
    }
    if (kind == "mac") {
      if (auto a = parse_mac(replacement))
        add(p_.mac, hardware_key(a->bytes()), keep(replacement), entry, false, nullptr);
      return;
    }
    if (kind == "eui64") {
      if (auto a = parse_eui64(replacement))
        add(p_.eui64, hardware_key(a->bytes()), keep(replacement), entry, false, nullptr);
      return;
    }
    const bool numbered = kind.size() > 4 && kind.starts_with("num:");
    if (numbered) prefixes_.insert(std::string(kind.substr(4)));
    // An empty replacement would match everywhere and nowhere: it is left out.
    if (replacement.empty()) return;
    if (replacement.find('\n') != std::string_view::npos) p_.line_feed_in_replacement = true;
    const std::size_t chars = count_chars(replacement);
    const bool is_short = chars < 4 || (chars <= 5 && all_ascii_digits(replacement));
    auto& map = is_short ? p_.shorts : p_.literal;
    // Looked up first: a replacement met before is not copied again.
    if (auto it = map.find(replacement); it != map.end()) {
      add(map, it->first, it->first, entry, numbered, nullptr);
      return;
    }
    const std::string_view kept = keep(replacement);
    add(map, kept, kept, entry, numbered, is_short ? &p_.short_order : &literal_order_);
  }

  void build_exact() {
    if (literal_order_.empty()) return;
    std::vector<std::string_view> patterns;
    patterns.reserve(literal_order_.size());
    p_.exact_targets.reserve(literal_order_.size());
    for (std::uint32_t t : literal_order_) {
      patterns.push_back(p_.targets[t].replacement);
      p_.exact_targets.push_back(p_.targets[t]);
    }
    p_.exact = automaton(patterns);
  }

  void build_folded() {
    if (literal_order_.empty()) return;
    // The folded replacements one after another, in table order; a copy of
    // its own only for the few that hold a character above U+007F.
    std::string folded;
    std::size_t bytes = 0;
    for (std::uint32_t t : literal_order_) bytes += p_.targets[t].replacement.size();
    folded.reserve(bytes);
    std::vector<std::size_t> ends;
    ends.reserve(literal_order_.size());
    for (std::uint32_t t : literal_order_) {
      const std::string_view r = p_.targets[t].replacement;
      if (std::all_of(r.begin(), r.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : r) folded.push_back(text::fold_ascii_char(static_cast<unsigned char>(c)));
      } else {
        folded += text::fold_case(r);
      }
      ends.push_back(folded.size());
    }
    // Folded replacement -> its pattern, whose target is none when two
    // replacements differ only in letter case. The patterns are found by
    // open addressing in one flat array of pattern numbers: a million
    // replacements took a second in a map of a node each.
    std::vector<std::string_view> patterns;
    patterns.reserve(literal_order_.size());
    const std::size_t slot_count = std::bit_ceil(literal_order_.size() * 2);
    std::vector<std::uint32_t> slots(slot_count, kNoTarget);
    p_.folded_targets.reserve(literal_order_.size());
    p_.folded_usable.reserve(literal_order_.size());
    std::vector<std::uint32_t> first;  // by pattern, its first target
    for (std::size_t k = 0, at = 0; k < literal_order_.size(); at = ends[k++]) {
      const std::uint32_t t = literal_order_[k];
      const std::string_view key = std::string_view(folded).substr(at, ends[k] - at);
      std::size_t slot = std::hash<std::string_view>{}(key) & (slot_count - 1);
      while (slots[slot] != kNoTarget && patterns[slots[slot]] != key) slot = (slot + 1) & (slot_count - 1);
      if (slots[slot] == kNoTarget) {
        slots[slot] = static_cast<std::uint32_t>(patterns.size());
        patterns.push_back(key);
        first.push_back(t);
        p_.folded_targets.push_back(p_.targets[t]);
        p_.folded_usable.push_back(true);
      } else if (const std::uint32_t pattern = slots[slot]; first[pattern] != t) {
        p_.folded_targets[pattern] = Target{};
        p_.folded_usable[pattern] = false;
      }
    }
    p_.folded = automaton(patterns);
  }

  void build_shorts() {
    if (p_.short_order.empty()) return;
    std::vector<std::string_view> patterns;
    patterns.reserve(p_.short_order.size());
    for (std::uint32_t t : p_.short_order) patterns.push_back(p_.targets[t].replacement);
    p_.short_search = automaton(patterns);
  }

  void build_prefixes() {
    for (const std::string& prefix : prefixes_) {
      const std::string lowered = text::fold_case(prefix);
      std::optional<PrefixPattern> pattern;
      bool folded = false;
      if (count_letters_and_digits(lowered) >= 3) {
        pattern = PrefixPattern::compile(loose_prefix_pattern(lowered));
        folded = true;
      }
      if (!pattern) {
        pattern = PrefixPattern::compile(strict_prefix_pattern(prefix));
        folded = false;
      }
      if (!pattern) continue;
      p_.prefixes.push_back({prefix, std::move(*pattern), folded});
    }
  }

  const Entries& entries_;
  RestoreParts p_;
  std::size_t kept_bytes_ = 0;
  std::vector<std::uint32_t> literal_order_;  // targets in table order
  std::set<std::string> prefixes_;            // ascending byte order
};

}  // namespace

RestoreIndex RestoreIndex::build(const TableEntries& entries, engine::TaskRunner& runner) {
  return RestoreIndex(std::make_shared<const RestoreParts>(Builder<TableEntries>(entries).run(runner)));
}

RestoreIndex RestoreIndex::build(std::span<const TableEntry> entries, engine::TaskRunner& runner) {
  return RestoreIndex(std::make_shared<const RestoreParts>(Builder<std::span<const TableEntry>>(entries).run(runner)));
}

std::size_t RestoreIndex::entry_count() const { return parts_->entry_count; }

}  // namespace velisk::reid
