#include "core/reid/reidentify.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/addresses/address.h"
#include "core/addresses/address_scan.h"
#include "core/memory/huge_pages.h"
#include "core/reid/prefix_pattern.h"
#include "core/reid/token_bound.h"
#include "core/reid/unescaped_text.h"
#include "core/search/literal_automaton.h"
#include "core/text/case_map.h"
#include "core/text/utf8.h"
#include "core/text/whole_word.h"

namespace velisk::reid {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// What one replacement restores: the original of the first entry that brings
// it, and the other originals when later entries give it to other values.
struct Target {
  std::string_view replacement;
  std::string_view original;
  std::uint32_t others = kNone;  // in Indexes::others
  bool numbered = false;
};

using IpKey = std::array<std::uint8_t, 17>;  // the family, then the bytes

struct IpKeyHash {
  std::size_t operator()(const IpKey& k) const {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
  }
};

IpKey ip_key(const IpAddress& ip) {
  IpKey k{};
  k[0] = ip.v6 ? 6 : 4;
  std::memcpy(k.data() + 1, ip.storage.data(), ip.storage.size());
  return k;
}

std::uint64_t hardware_key(std::span<const std::uint8_t> bytes) {
  std::uint64_t k = 0;
  for (std::uint8_t b : bytes) k = (k << 8) | b;
  return k;
}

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

// Room for a text of `bytes`; fresh memory for a long one is faulted in far
// faster in huge pages, so the kernel is told where they may go (a hint only).
void reserve_long_text(std::string& out, std::size_t bytes) {
  out.reserve(bytes);
  memory::advise_huge_pages(out.data(), bytes);
}

bool is_ascii_hex(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) n += !text::is_utf8_continuation(ch);
  return n;
}

bool all_ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Indexes {
  std::vector<Target> targets;
  std::vector<std::vector<std::string_view>> others;
  std::unordered_map<std::uint64_t, std::uint32_t> mac;
  std::unordered_map<std::uint64_t, std::uint32_t> eui64;
  std::unordered_map<IpKey, std::uint32_t, IpKeyHash> ip;
  std::unordered_map<std::string_view, std::uint32_t> literal;
  std::unordered_map<std::string_view, std::uint32_t> shorts;
  std::vector<std::uint32_t> literal_order;  // targets in table order
  std::vector<std::uint32_t> short_order;
  std::set<std::string_view> prefixes;  // ascending byte order

  template <class Map, class Key>
  void add(Map& map, const Key& key, std::string_view replacement, std::string_view original, bool numbered,
           std::vector<std::uint32_t>* order) {
    auto [it, fresh] = map.try_emplace(key, static_cast<std::uint32_t>(targets.size()));
    if (fresh) {
      targets.push_back({replacement, original, kNone, numbered});
      if (order) order->push_back(it->second);
      return;
    }
    // The first entry keeps the key; one that gives it to another value makes it ambiguous.
    Target& t = targets[it->second];
    if (original == t.original) return;
    if (t.others == kNone) {
      t.others = static_cast<std::uint32_t>(others.size());
      others.emplace_back();
    }
    others[t.others].push_back(original);
  }

  void add_entry(std::string_view kind, std::string_view replacement, std::string_view original) {
    if (kind == "ip") {
      if (auto a = parse_replacement_ip(replacement)) add(ip, ip_key(*a), replacement, original, false, nullptr);
      return;
    }
    if (kind == "mac") {
      if (auto a = parse_mac(replacement)) add(mac, hardware_key(a->bytes()), replacement, original, false, nullptr);
      return;
    }
    if (kind == "eui64") {
      if (auto a = parse_eui64(replacement))
        add(eui64, hardware_key(a->bytes()), replacement, original, false, nullptr);
      return;
    }
    const bool numbered = kind.size() > 4 && kind.starts_with("num:");
    if (numbered) prefixes.insert(kind.substr(4));
    // An empty replacement would match everywhere and nowhere: it takes no part.
    if (replacement.empty()) return;
    const std::size_t chars = count_chars(replacement);
    if (chars < 4 || (chars <= 5 && all_ascii_digits(replacement)))
      add(shorts, replacement, replacement, original, numbered, &short_order);
    else
      add(literal, replacement, replacement, original, numbered, &literal_order);
  }
};

// The restored stretches of the input, each with its original. They are
// inserted in a few runs (addresses, bare MACs, exact matches, other-case
// matches), each in text order, so every run stays a sorted vector; no
// stretch overlaps another, whatever its run.
class RestoredSpans {
 public:
  struct Span {
    std::size_t start;
    std::size_t end;
    std::string_view original;
  };

  void new_run() { runs_.emplace_back(); }

  // Every pass asks in text order, so each run is walked once per pass by a
  // cursor; a question further back starts the walk again.
  bool is_free(std::size_t start, std::size_t end) const {
    if (start < last_start_ || cursors_.size() != runs_.size()) cursors_.assign(runs_.size(), 0);
    last_start_ = start;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      const auto& run = runs_[r];
      std::size_t& c = cursors_[r];
      while (c < run.size() && run[c].end <= start) ++c;
      if (c < run.size() && run[c].start < end) return false;
    }
    return true;
  }

  void insert(std::size_t start, std::size_t end, std::string_view original) {
    if (!is_free(start, end)) return;
    auto& run = runs_.back();
    if (run.empty() || run.back().end <= start) {
      run.push_back({start, end, original});
    } else {
      auto it = std::upper_bound(run.begin(), run.end(), start,
                                 [](std::size_t pos, const Span& s) { return pos < s.start; });
      run.insert(it, {start, end, original});
      cursors_.clear();  // positions moved
    }
    ++count_;
  }

  std::uint64_t size() const { return count_; }

  // The input with every stretch replaced by its original, as it is. The
  // size is known first, so the pieces are copied without any growing.
  std::string apply(std::string_view input) const {
    std::size_t total = input.size();
    for (const auto& run : runs_)
      for (const Span& span : run) total = total - (span.end - span.start) + span.original.size();
    std::string out;
    reserve_long_text(out, total);
    out.resize(total);
    char* w = out.data();
    auto copy = [&w](std::string_view piece) {
      if (piece.empty()) return;
      std::memcpy(w, piece.data(), piece.size());
      w += piece.size();
    };
    std::vector<std::size_t> next(runs_.size(), 0);
    std::size_t at = 0;
    while (true) {
      const Span* first = nullptr;
      std::size_t from = 0;
      for (std::size_t r = 0; r < runs_.size(); ++r)
        if (next[r] < runs_[r].size() && (!first || runs_[r][next[r]].start < first->start)) {
          first = &runs_[r][next[r]];
          from = r;
        }
      if (!first) break;
      ++next[from];
      copy(input.substr(at, first->start - at));
      copy(first->original);
      at = first->end;
    }
    copy(input.substr(at));
    return out;
  }

 private:
  std::vector<std::vector<Span>> runs_;
  std::uint64_t count_ = 0;
  mutable std::vector<std::size_t> cursors_;
  mutable std::size_t last_start_ = 0;
};

using Pair = std::pair<std::string_view, std::string_view>;

class Restorer {
 public:
  Restorer(std::string_view input, Indexes& ix) : input_(input), ix_(ix), plain_(input, false) {}

  ReidentifyResult run() {
    address_pass();
    if (!ix_.literal_order.empty()) {
      exact_pass();
      case_pass();
    }
    prefix_pass();
    if (!ix_.short_order.empty()) ambiguous_pass();
    return result();
  }


 private:
  const UnescapedText& folded() {
    if (!folded_) folded_.emplace(input_, true);
    return *folded_;
  }

  void report_ambiguous(const Target& t) {
    ambiguous_.insert({t.replacement, t.original});
    if (t.others != kNone)
      for (std::string_view o : ix_.others[t.others]) ambiguous_.insert({t.replacement, o});
  }

  // A stretch of the input that reads as the target's replacement once
  // unescaped, in any letter case (once folded) for a numbered one: a spelling that would
  // have been restored, were the replacement not ambiguous.
  static bool spelled_as(std::string_view stretch, const Target& t) {
    const UnescapedText read(stretch, t.numbered);
    return t.numbered ? read.text() == text::fold_case(t.replacement) : read.text() == t.replacement;
  }

  void restore_address(const AddressSpan& span) {
    const std::uint32_t* found = nullptr;
    const FoundAddress& a = span.address;
    if (a.kind == AddressKind::Mac) {
      auto it = ix_.mac.find(hardware_key(a.hardware.bytes()));
      if (it != ix_.mac.end()) found = &it->second;
    } else if (a.kind == AddressKind::Eui64) {
      auto it = ix_.eui64.find(hardware_key(a.hardware.bytes()));
      if (it != ix_.eui64.end()) found = &it->second;
    } else {
      auto it = ix_.ip.find(ip_key(a.ip));
      if (it != ix_.ip.end()) found = &it->second;
    }
    if (!found) return;
    const Target& t = ix_.targets[*found];
    if (t.others != kNone) {
      if (spans_.is_free(span.start, span.end)) report_ambiguous(t);
      return;
    }
    spans_.insert(span.start, span.end, t.original);
  }

  void address_pass() {
    const bool hardware = !ix_.mac.empty() || !ix_.eui64.empty();
    if (!hardware && ix_.ip.empty()) return;
    spans_.new_run();
    for (const AddressSpan& span : scan_addresses(input_, hardware, !ix_.ip.empty())) restore_address(span);
    if (ix_.mac.empty()) return;
    spans_.new_run();
    // A bare MAC is a run of exactly twelve hex digits, which holds one of
    // every twelfth byte: only the runs through those bytes are looked at.
    const std::string_view s = input_;
    for (std::size_t p = 11; p < s.size(); p += 12) {
      if (!is_ascii_hex(s[p])) continue;
      std::size_t start = p, end = p + 1;
      while (start > 0 && is_ascii_hex(s[start - 1])) --start;
      while (end < s.size() && is_ascii_hex(s[end])) ++end;
      if (end - start == 12) {
        AddressMatchIterator it(s, start, end);
        if (auto span = next_bare_mac_match(it)) restore_address(*span);
      }
      // On from the first sampled byte past this run.
      p += (end - 1 - p) / 12 * 12;
    }
  }

  static std::optional<search::LiteralAutomaton> automaton(const std::vector<std::string_view>& patterns) {
    auto built = search::LiteralAutomaton::build(patterns);
    if (!built) return std::nullopt;
    return std::move(built).value();
  }

  void exact_pass() {
    std::vector<std::string_view> patterns;
    // The targets in pattern order, side by side: one read per match.
    std::vector<Target> by_pattern;
    patterns.reserve(ix_.literal_order.size());
    by_pattern.reserve(ix_.literal_order.size());
    for (std::uint32_t t : ix_.literal_order) {
      patterns.push_back(ix_.targets[t].replacement);
      by_pattern.push_back(ix_.targets[t]);
    }
    auto search = automaton(patterns);
    if (!search) return;
    spans_.new_run();
    const std::string_view text = plain_.text();
    search->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
      const Target& t = by_pattern[m.pattern];
      const bool bounded = t.numbered ? is_token_bounded(text, m.start, m.end)
                                      : text::is_whole_word(text, m.start, m.end);
      if (!bounded) return;
      const auto [start, end] = plain_.to_source(m.start, m.end);
      if (t.others != kNone) {
        if (spans_.is_free(start, end)) report_ambiguous(t);
        return;
      }
      spans_.insert(start, end, t.original);
    });
  }

  void case_pass() {
    // Folded replacement -> its target, or none when two replacements
    // differ only in letter case.
    std::unordered_map<std::string, std::uint32_t> index;
    index.reserve(ix_.literal_order.size());
    for (std::uint32_t t : ix_.literal_order) {
      auto [it, fresh] = index.try_emplace(text::fold_case(ix_.targets[t].replacement), t);
      if (!fresh && it->second != t) it->second = kNone;
    }
    std::vector<std::string_view> patterns;
    std::vector<Target> values;  // by pattern, side by side
    std::vector<bool> usable;
    patterns.reserve(index.size());
    values.reserve(index.size());
    for (const auto& [key, t] : index) {
      patterns.push_back(key);
      values.push_back(t == kNone ? Target{} : ix_.targets[t]);
      usable.push_back(t != kNone);
    }
    auto search = automaton(patterns);
    if (!search) return;
    spans_.new_run();
    const UnescapedText& low = folded();
    const std::string_view text = low.text();
    search->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
      if (!usable[m.pattern]) return;
      const Target& t = values[m.pattern];
      const auto [start, end] = low.to_source(m.start, m.end);
      if (!spans_.is_free(start, end)) return;
      if (t.numbered) {
        if (!is_token_bounded(text, m.start, m.end)) return;
        if (t.others != kNone) return report_ambiguous(t);
        spans_.insert(start, end, t.original);
        return;
      }
      if (!text::is_whole_word(text, m.start, m.end)) return;
      const std::string_view found = input_.substr(start, end - start);
      if (t.others != kNone && spelled_as(found, t)) return report_ambiguous(t);
      near_.insert({found, t.replacement});
    });
  }

  void prefix_pass() {
    for (std::string_view prefix : ix_.prefixes) {
      const std::string lowered = text::fold_case(prefix);
      std::optional<PrefixPattern> pattern;
      const UnescapedText* searched = nullptr;
      if (count_letters_and_digits(lowered) >= 3) {
        pattern = PrefixPattern::compile(loose_prefix_pattern(lowered));
        searched = &folded();
      }
      if (!pattern) {
        pattern = PrefixPattern::compile(strict_prefix_pattern(prefix));
        searched = &plain_;
      }
      if (!pattern) continue;
      const std::string_view text = searched->text();
      std::string token(prefix);
      for (std::size_t from = 0; from < text.size();) {
        const auto m = pattern->find(text, from);
        if (!m) break;
        from = m->end;
        if (!is_token_bounded(text, m->start, m->end)) continue;
        const auto [start, end] = searched->to_source(m->start, m->end);
        if (!spans_.is_free(start, end)) continue;
        token.resize(prefix.size());
        token.append(text.substr(m->digits_start, m->end - m->digits_start));
        if (ix_.shorts.contains(token)) continue;  // left to the ambiguous pass
        const std::string_view found = input_.substr(start, end - start);
        if (auto it = ix_.literal.find(token); it != ix_.literal.end()) {
          const Target& t = ix_.targets[it->second];
          if (t.others != kNone && spelled_as(found, t)) continue;  // reported already
          near_.insert({found, t.replacement});
        } else {
          unknown_.insert(found);
        }
      }
    }
  }

  void ambiguous_pass() {
    std::vector<std::string_view> patterns;
    patterns.reserve(ix_.short_order.size());
    for (std::uint32_t t : ix_.short_order) patterns.push_back(ix_.targets[t].replacement);
    auto search = automaton(patterns);
    if (!search) return;
    const std::string_view text = plain_.text();
    search->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
      if (!text::is_whole_word(text, m.start, m.end)) return;
      const auto [start, end] = plain_.to_source(m.start, m.end);
      if (spans_.is_free(start, end)) report_ambiguous(ix_.targets[ix_.short_order[m.pattern]]);
    });
  }

  ReidentifyResult result() {
    ReidentifyResult r;
    r.text = spans_.apply(input_);
    r.replaced = spans_.size();
    r.unknown.assign(unknown_.begin(), unknown_.end());
    r.near.reserve(near_.size());
    for (const auto& [found, expected] : near_) r.near.push_back({std::string(found), std::string(expected)});
    r.ambiguous.reserve(ambiguous_.size());
    for (const auto& [replacement, original] : ambiguous_)
      r.ambiguous.push_back({std::string(replacement), std::string(original)});
    return r;
  }

  std::string_view input_;
  Indexes& ix_;
  UnescapedText plain_;
  std::optional<UnescapedText> folded_;
  RestoredSpans spans_;
  std::set<std::string_view> unknown_;
  std::set<Pair> near_;
  std::set<Pair> ambiguous_;
};

template <class Entries>
ReidentifyResult reidentify_entries(std::string_view text, const Entries& entries) {
  if (text.empty()) return {};
  // The searches need valid UTF-8; a damaged sequence reads as U+FFFD.
  std::string repaired;
  if (!text::is_valid_utf8(text)) {
    text::append_repaired_utf8(repaired, text);
    text = repaired;
  }
  Indexes ix;
  for (const auto& e : entries) ix.add_entry(e.kind, e.replacement, e.original);
  return Restorer(text, ix).run();
}

}  // namespace

ReidentifyResult reidentify(std::string_view text, const TableEntries& entries) {
  return reidentify_entries(text, entries);
}

ReidentifyResult reidentify(std::string_view text, std::span<const TableEntry> entries) {
  return reidentify_entries(text, entries);
}

}  // namespace velisk::reid
