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
#include "core/reid/restore_parts.h"
#include "core/reid/token_bound.h"
#include "core/reid/unescaped_text.h"
#include "core/search/literal_automaton.h"
#include "core/text/case_map.h"
#include "core/text/utf8.h"
#include "core/text/whole_word.h"

namespace velisk::reid {
namespace {

// Room for a text of `bytes`; fresh memory for a long one is faulted in far
// faster in huge pages, so the kernel is told where they may go (a hint only).
void reserve_long_text(std::string& out, std::size_t bytes) {
  out.reserve(bytes);
  memory::advise_huge_pages(out.data(), bytes);
}

bool is_ascii_hex(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The restored stretches of the input, each with its original. They are
// inserted in a few runs (addresses, bare MACs, exact matches, other-case
// matches), each in text order, so every run stays a sorted vector; no
// stretch overlaps another, whatever its run.
class RestoredSpans {
  static constexpr std::size_t kReservedRun = 4096;

 public:
  struct Span {
    std::size_t start;
    std::size_t end;
    std::string_view original;
  };

  // `expected`: room for that many stretches at once, so that a long run is
  // never copied as it grows (only the pages it fills are touched).
  void new_run(std::size_t expected = 0) {
    runs_.emplace_back();
    if (expected < kReservedRun) return;
    runs_.back().reserve(expected);
    memory::advise_huge_pages(runs_.back().data(), expected * sizeof(Span));
  }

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

template <class Entries>
class Restorer {
 public:
  Restorer(std::string_view input, const RestoreParts& ix, const Entries& entries)
      : input_(input), ix_(ix), entries_(entries), plain_(input, false) {}

  ReidentifyResult run() {
    address_pass();
    if (ix_.exact) exact_pass();
    if (ix_.folded) case_pass();
    prefix_pass();
    if (ix_.short_search) ambiguous_pass();
    return result();
  }

 private:
  std::string_view original(std::uint32_t entry) const { return entries_[entry].original; }

  const UnescapedText& folded() {
    if (!folded_) folded_.emplace(input_, true);
    return *folded_;
  }

  void report_ambiguous(const Target& t) {
    ambiguous_.insert({t.replacement, original(t.entry)});
    if (t.others != kNoTarget)
      for (std::uint32_t o : ix_.others[t.others]) ambiguous_.insert({t.replacement, original(o)});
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
    if (t.others != kNoTarget) {
      if (spans_.is_free(span.start, span.end)) report_ambiguous(t);
      return;
    }
    spans_.insert(span.start, span.end, original(t.entry));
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

  // The matches of a search taken a batch at a time: what each one needs
  // from the index and the table is read first, in loads that depend on no
  // other match, so that their cache misses overlap; then every match is
  // settled in order, as if one by one.
  static constexpr std::size_t kBatch = 64;
  struct Batch {
    std::array<search::LiteralMatch, kBatch> matches;
    std::array<const Target*, kBatch> targets;
    std::array<std::string_view, kBatch> originals;
    std::size_t size = 0;
  };

  void exact_pass() {
    // One stretch per 64 bytes, a text dense with tokens: denser, the run grows.
    spans_.new_run(input_.size() / 64);
    const std::string_view text = plain_.text();
    Batch b;
    auto settle = [&] {
      for (std::size_t i = 0; i < b.size; ++i) b.targets[i] = &ix_.exact_targets[b.matches[i].pattern];
      for (std::size_t i = 0; i < b.size; ++i) b.originals[i] = original(b.targets[i]->entry);
      for (std::size_t i = 0; i < b.size; ++i) {
        const search::LiteralMatch& m = b.matches[i];
        const Target& t = *b.targets[i];
        const bool bounded = t.numbered ? is_token_bounded(text, m.start, m.end)
                                        : text::is_whole_word(text, m.start, m.end);
        if (!bounded) continue;
        const auto [start, end] = plain_.to_source(m.start, m.end);
        if (t.others != kNoTarget) {
          if (spans_.is_free(start, end)) report_ambiguous(t);
          continue;
        }
        spans_.insert(start, end, b.originals[i]);
      }
      b.size = 0;
    };
    ix_.exact->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
      b.matches[b.size++] = m;
      if (b.size == kBatch) settle();
    });
    settle();
  }

  void case_pass() {
    spans_.new_run();
    const UnescapedText& low = folded();
    const std::string_view text = low.text();
    ix_.folded->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
      // Most matches lie on a stretch restored already: they are dropped
      // before anything is read about their pattern.
      const auto [start, end] = low.to_source(m.start, m.end);
      if (!spans_.is_free(start, end)) return;
      if (!ix_.folded_usable[m.pattern]) return;
      const Target& t = ix_.folded_targets[m.pattern];
      if (t.numbered) {
        if (!is_token_bounded(text, m.start, m.end)) return;
        if (t.others != kNoTarget) return report_ambiguous(t);
        spans_.insert(start, end, original(t.entry));
        return;
      }
      if (!text::is_whole_word(text, m.start, m.end)) return;
      const std::string_view found = input_.substr(start, end - start);
      if (t.others != kNoTarget && spelled_as(found, t)) return report_ambiguous(t);
      near_.insert({found, t.replacement});
    });
  }

  void prefix_pass() {
    std::string token;
    for (const PrefixSearch& p : ix_.prefixes) {
      const UnescapedText* searched = p.folded ? &folded() : &plain_;
      const std::string_view prefix = p.prefix;
      const std::string_view text = searched->text();
      token.assign(prefix);
      for (std::size_t from = 0; from < text.size();) {
        const auto m = p.pattern.find(text, from);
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
          if (t.others != kNoTarget && spelled_as(found, t)) continue;  // reported already
          near_.insert({found, t.replacement});
        } else {
          unknown_.insert(found);
        }
      }
    }
  }

  void ambiguous_pass() {
    const std::string_view text = plain_.text();
    ix_.short_search->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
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
  const RestoreParts& ix_;
  const Entries& entries_;
  UnescapedText plain_;
  std::optional<UnescapedText> folded_;
  RestoredSpans spans_;
  std::set<std::string_view> unknown_;
  std::set<Pair> near_;
  std::set<Pair> ambiguous_;
};

template <class Entries>
ReidentifyResult reidentify_with(std::string_view text, const Entries& entries, const RestoreIndex& index) {
  if (text.empty()) return {};
  // The searches need valid UTF-8; a damaged sequence reads as U+FFFD.
  std::string repaired;
  if (!text::is_valid_utf8(text)) {
    text::append_repaired_utf8(repaired, text);
    text = repaired;
  }
  return Restorer<Entries>(text, index.parts(), entries).run();
}

}  // namespace

ReidentifyResult reidentify(std::string_view text, const TableEntries& entries) {
  if (text.empty()) return {};
  return reidentify_with(text, entries, RestoreIndex::build(entries));
}

ReidentifyResult reidentify(std::string_view text, std::span<const TableEntry> entries) {
  if (text.empty()) return {};
  return reidentify_with(text, entries, RestoreIndex::build(entries));
}

ReidentifyResult reidentify(std::string_view text, const TableEntries& entries, const RestoreIndex& index) {
  if (index.entry_count() != entries.size()) return reidentify(text, entries);
  return reidentify_with(text, entries, index);
}

}  // namespace velisk::reid
