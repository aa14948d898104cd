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
#include "core/engine/task_runner.h"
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

bool is_ascii_hex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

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
      auto it =
          std::upper_bound(run.begin(), run.end(), start, [](std::size_t pos, const Span& s) { return pos < s.start; });
      run.insert(it, {start, end, original});
      cursors_.clear();  // positions moved
    }
    ++count_;
  }

  std::uint64_t size() const { return count_; }

  // The size of the input once every stretch is replaced by its original.
  std::size_t output_size(std::string_view input) const {
    std::size_t total = input.size();
    for (const auto& run : runs_)
      for (const Span& span : run) total = total - (span.end - span.start) + span.original.size();
    return total;
  }

  // Writes the input with every stretch replaced by its original, as it is,
  // at `w`, which has room for output_size(input) bytes.
  void write(std::string_view input, char* w) const {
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
  }

 private:
  std::vector<std::vector<Span>> runs_;
  std::uint64_t count_ = 0;
  mutable std::vector<std::size_t> cursors_;
  mutable std::size_t last_start_ = 0;
};

using Pair = std::pair<std::string_view, std::string_view>;

// Stretches of the input, added in any order and overlapping or not, then
// asked whether they overlap a given one.
class Stretches {
 public:
  void add(std::size_t start, std::size_t end) { spans_.push_back({start, end}); }
  // Once all are added: sorted by start, with the furthest end so far.
  void seal() {
    std::sort(spans_.begin(), spans_.end());
    reach_.resize(spans_.size());
    std::size_t far = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) reach_[i] = far = std::max(far, spans_[i].second);
  }
  bool overlaps(std::size_t start, std::size_t end) const {
    if (spans_.empty()) return false;
    // Those that start before `end`; one of them overlaps when the furthest
    // end among them passes `start`.
    const auto before = std::lower_bound(spans_.begin(), spans_.end(), std::pair{end, std::size_t{0}});
    if (before == spans_.begin()) return false;
    return reach_[static_cast<std::size_t>(before - spans_.begin()) - 1] > start;
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  std::vector<std::size_t> reach_;
};

// What restoring reports besides the text, as views into the input and the index.
struct Findings {
  std::set<std::string_view> unknown;
  std::set<Pair> near;
  std::set<Pair> ambiguous;
};

// A stretch of the input that reads as the target's replacement once
// unescaped, in any letter case (once folded) for a numbered one: a spelling that would
// have been restored, were the replacement not ambiguous.
bool spelled_as(std::string_view stretch, const Target& t) {
  const UnescapedText read(stretch, t.numbered);
  return t.numbered ? read.text() == text::fold_case(t.replacement) : read.text() == t.replacement;
}

// The passes over a text or one piece of it. A piece ends after a line
// feed that no replacement holds and no prefix search reads across, so no
// match of a pass crosses into the next piece.
template <class Entries>
class Restorer {
 public:
  Restorer(std::string_view input, const RestoreParts& ix, const Entries& entries)
      : input_(input), ix_(ix), entries_(entries), plain_(std::in_place, input, false) {}

  void run() {
    address_pass();
    if (ix_.exact) exact_pass();
    if (ix_.folded) case_pass();
    prefix_pass();
    if (ix_.short_search) ambiguous_pass();
  }

  const RestoredSpans& spans() const { return spans_; }
  Findings& findings() { return found_; }
  // The copies searched are not needed once the passes are done.
  void drop_copies() {
    plain_.reset();
    folded_.reset();
  }

 private:
  std::string_view original(std::uint32_t entry) const { return entries_[entry].original; }

  const UnescapedText& folded() {
    if (!folded_) folded_.emplace(input_, true);
    return *folded_;
  }
  // Made with the restorer; made again should a pass run after drop_copies.
  const UnescapedText& plain() {
    if (!plain_) plain_.emplace(input_, false);
    return *plain_;
  }

  // A stretch held back as ambiguous is that alone: no later pass reports
  // it as unknown or as a near miss.
  void report_ambiguous(const Target& t, std::size_t start, std::size_t end) {
    held_.add(start, end);
    found_.ambiguous.insert({t.replacement, original(t.entry)});
    if (t.others != kNoTarget)
      for (std::uint32_t o : ix_.others[t.others]) found_.ambiguous.insert({t.replacement, original(o)});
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
      if (spans_.is_free(span.start, span.end)) report_ambiguous(t, span.start, span.end);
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
    const std::string_view text = plain().text();
    Batch b;
    auto settle = [&] {
      for (std::size_t i = 0; i < b.size; ++i) b.targets[i] = &ix_.exact_targets[b.matches[i].pattern];
      for (std::size_t i = 0; i < b.size; ++i) b.originals[i] = original(b.targets[i]->entry);
      for (std::size_t i = 0; i < b.size; ++i) {
        const search::LiteralMatch& m = b.matches[i];
        const Target& t = *b.targets[i];
        const bool bounded =
            t.numbered ? is_token_bounded(text, m.start, m.end) : text::is_whole_word(text, m.start, m.end);
        if (!bounded) continue;
        const auto [start, end] = plain().to_source(m.start, m.end);
        if (t.others != kNoTarget) {
          if (spans_.is_free(start, end)) report_ambiguous(t, start, end);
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
        if (t.others != kNoTarget) return report_ambiguous(t, start, end);
        spans_.insert(start, end, original(t.entry));
        return;
      }
      if (!text::is_whole_word(text, m.start, m.end)) return;
      const std::string_view found = input_.substr(start, end - start);
      if (t.others != kNoTarget && spelled_as(found, t)) return report_ambiguous(t, start, end);
      found_.near.insert({found, t.replacement});
    });
  }

  // Numbering tokens not restored: unknown, or near misses of a replacement.
  // A token is in one list at most: a stretch held back as ambiguous is
  // neither, and one that some prefix reads as a near miss is not unknown.
  void prefix_pass() {
    held_.seal();
    Stretches near_spans;
    struct Unknown {
      std::size_t start;
      std::size_t end;
    };
    std::vector<Unknown> unknown;
    std::string token;
    for (const PrefixSearch& p : ix_.prefixes) {
      const UnescapedText* searched = p.folded ? &folded() : &plain();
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
        if (held_.overlaps(start, end)) continue;
        token.resize(prefix.size());
        token.append(text.substr(m->digits_start, m->end - m->digits_start));
        if (ix_.shorts.contains(token)) continue;  // left to the ambiguous pass
        const std::string_view found = input_.substr(start, end - start);
        if (auto it = ix_.literal.find(token); it != ix_.literal.end()) {
          const Target& t = ix_.targets[it->second];
          if (t.others != kNoTarget && spelled_as(found, t)) continue;  // reported already
          found_.near.insert({found, t.replacement});
          near_spans.add(start, end);
        } else {
          unknown.push_back({start, end});
        }
      }
    }
    near_spans.seal();
    for (const Unknown& u : unknown)
      if (!near_spans.overlaps(u.start, u.end)) found_.unknown.insert(input_.substr(u.start, u.end - u.start));
  }

  void ambiguous_pass() {
    const std::string_view text = plain().text();
    ix_.short_search->for_each_leftmost_longest(text, [&](const search::LiteralMatch& m) {
      if (!text::is_whole_word(text, m.start, m.end)) return;
      const auto [start, end] = plain().to_source(m.start, m.end);
      if (spans_.is_free(start, end)) report_ambiguous(ix_.targets[ix_.short_order[m.pattern]], start, end);
    });
  }

  std::string_view input_;
  const RestoreParts& ix_;
  const Entries& entries_;
  std::optional<UnescapedText> plain_;
  std::optional<UnescapedText> folded_;
  RestoredSpans spans_;
  Findings found_;
  Stretches held_;  // held back as ambiguous
};

// A byte of the searched copy comes from at most this many bytes of the text.
constexpr std::size_t kTextBytesPerCopied = 3;
constexpr std::size_t kMostCharBytes = 4;

// How far from a cut, in bytes of the text, a search must look to see a
// match whose bytes before its digits are at most `most` in the copy: a match
// may start that far before the cut and the leftmost search from there reads
// as far again, on each side, in copied bytes; each end then moves to a
// character boundary.
constexpr std::size_t cut_reach(std::size_t most) { return kTextBytesPerCopied * 2 * most + 2 * kMostCharBytes; }

// Whether a prefix search could find a token, or what resembles one, that
// runs across a cut at `cut`, right after a line feed: the separators of a
// loose prefix include line feeds. Each search is tried over the characters
// around the cut, copied as the pass copies them; `from` is the piece's start.
bool prefix_match_crosses(std::string_view text, std::size_t from, std::size_t cut, const RestoreParts& ix) {
  for (const PrefixSearch& p : ix.prefixes) {
    const std::size_t most = loose_match_most_bytes(p.prefix.size());
    const std::size_t reach = cut_reach(most);
    const std::size_t lo = text::ceil_char_boundary(text, std::max(from, cut > reach ? cut - reach : 0));
    const std::size_t hi = text::floor_char_boundary(text, std::min(text.size(), cut + reach));
    // A cut after a line feed parts the copy cleanly: no escape or folding spans it.
    const UnescapedText left(text.substr(lo, cut - lo), p.folded);
    const UnescapedText right(text.substr(cut, hi - cut), p.folded);
    std::string window(left.text());
    const std::size_t at = window.size();
    window += right.text();
    // Every match that starts close enough, overlapping ones too; the search
    // starts on character boundaries.
    for (std::size_t start = text::ceil_char_boundary(window, at > most ? at - most : 0); start < at;) {
      const auto m = p.pattern.find(window, start);
      if (!m || m->start >= at) break;
      if (m->end > at) return true;
      start = text::ceil_char_boundary(window, m->start + 1);
    }
  }
  return false;
}

// Where the pieces of a text begin: about `bytes` apart, each cut right
// after a line feed that no search can read across; one piece when the text
// has none to cut at.
std::vector<std::size_t> piece_starts(std::string_view text, std::size_t bytes, const RestoreParts& ix) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = bytes; at < text.size();) {
    const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
    if (!feed) break;
    const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
    if (cut >= text.size()) break;
    if (prefix_match_crosses(text, starts.back(), cut, ix)) {
      // Looked for again a little further on, so that a text of such line
      // feeds costs a few checks a piece, not one a line.
      at = cut + std::max<std::size_t>(1, bytes / 16);
      continue;
    }
    starts.push_back(cut);
    at = cut + bytes;
  }
  return starts;
}

// The union of sorted sets, in order and without duplicates: a merge of
// their runs, rather than inserting every element of each into one tree.
template <class T, class Make>
void merge_sorted(const std::vector<const std::set<T>*>& sets, Make&& make) {
  using Iter = typename std::set<T>::const_iterator;
  std::vector<std::pair<Iter, Iter>> heads;
  heads.reserve(sets.size());
  for (const std::set<T>* set : sets)
    if (!set->empty()) heads.emplace_back(set->begin(), set->end());
  // A min-heap of the runs by their next element.
  auto later = [](const std::pair<Iter, Iter>& a, const std::pair<Iter, Iter>& b) { return *b.first < *a.first; };
  std::make_heap(heads.begin(), heads.end(), later);
  const T* last = nullptr;
  while (!heads.empty()) {
    std::pop_heap(heads.begin(), heads.end(), later);
    auto& run = heads.back();
    if (!last || *last < *run.first) {
      last = &*run.first;
      make(*last);
    }
    if (++run.first == run.second) {
      heads.pop_back();
    } else {
      std::push_heap(heads.begin(), heads.end(), later);
    }
  }
}

// The three lists of a result from the findings of every piece, sorted and
// without duplicates, each one a task of its own: `list` 0, 1 or 2.
void gather_list(std::size_t list, const std::vector<Findings*>& found, ReidentifyResult& r) {
  if (list == 0) {
    std::vector<const std::set<std::string_view>*> sets;
    for (const Findings* f : found) sets.push_back(&f->unknown);
    merge_sorted(sets, [&](std::string_view u) { r.unknown.emplace_back(u); });
    return;
  }
  std::vector<const std::set<Pair>*> sets;
  for (const Findings* f : found) sets.push_back(list == 1 ? &f->near : &f->ambiguous);
  if (list == 1) {
    merge_sorted(sets, [&](const Pair& p) { r.near.push_back({std::string(p.first), std::string(p.second)}); });
  } else {
    merge_sorted(sets, [&](const Pair& p) { r.ambiguous.push_back({std::string(p.first), std::string(p.second)}); });
  }
}

constexpr std::size_t kLists = 3;

// The text restored in pieces on the runner's threads, each piece written
// at its place in the output; a text of one piece on the caller's thread.
// The lists of what was found are gathered beside the writing.
template <class Entries>
ReidentifyResult restore_in_pieces(std::string_view text, const RestoreParts& ix, const Entries& entries,
                                   const std::vector<std::size_t>& starts, engine::TaskRunner& runner) {
  const std::size_t count = starts.size();
  auto piece_text = [&](std::size_t k) {
    const std::size_t end = k + 1 < count ? starts[k + 1] : text.size();
    return text.substr(starts[k], end - starts[k]);
  };
  std::vector<std::optional<Restorer<Entries>>> pieces(count);
  auto restore = [&](std::size_t k) {
    pieces[k].emplace(piece_text(k), ix, entries);
    pieces[k]->run();
    pieces[k]->drop_copies();
  };
  if (count == 1)
    restore(0);
  else
    runner.run(count, restore, [] {});

  std::vector<std::size_t> at(count + 1, 0);
  ReidentifyResult r;
  std::vector<Findings*> found(count);
  for (std::size_t k = 0; k < count; ++k) {
    at[k + 1] = at[k] + pieces[k]->spans().output_size(piece_text(k));
    r.replaced += pieces[k]->spans().size();
    found[k] = &pieces[k]->findings();
  }
  reserve_long_text(r.text, at[count]);
  r.text.resize(at[count]);
  auto write = [&](std::size_t k) {
    if (k < kLists) return gather_list(k, found, r);
    k -= kLists;
    pieces[k]->spans().write(piece_text(k), r.text.data() + at[k]);
  };
  if (count == 1) {
    for (std::size_t k = 0; k < kLists + 1; ++k) write(k);
  } else {
    runner.run(count + kLists, write, [] {});
  }
  return r;
}

template <class Entries>
ReidentifyResult reidentify_with(std::string_view text, const Entries& entries, const RestoreIndex& index,
                                 engine::TaskRunner& runner) {
  if (text.empty()) return {};
  // The searches need valid UTF-8; a damaged sequence reads as U+FFFD.
  std::string repaired;
  if (!text::is_valid_utf8(text)) {
    text::append_repaired_utf8(repaired, text);
    text = repaired;
  }
  const RestoreParts& ix = index.parts();
  const engine::TaskGrain grain = runner.grain();
  std::vector<std::size_t> starts{0};
  if (runner.threads() > 1 && text.size() >= grain.threads_from_bytes && !ix.line_feed_in_replacement)
    starts = piece_starts(text, static_cast<std::size_t>(std::max<std::uint64_t>(grain.chunk_bytes, 1)), ix);
  return restore_in_pieces(text, ix, entries, starts, runner);
}

}  // namespace

ReidentifyResult reidentify(std::string_view text, const TableEntries& entries) {
  if (text.empty()) return {};
  return reidentify_with(text, entries, RestoreIndex::build(entries), engine::sequential_runner());
}

ReidentifyResult reidentify(std::string_view text, std::span<const TableEntry> entries) {
  if (text.empty()) return {};
  return reidentify_with(text, entries, RestoreIndex::build(entries), engine::sequential_runner());
}

ReidentifyResult reidentify(std::string_view text, const TableEntries& entries, const RestoreIndex& index,
                            engine::TaskRunner& runner) {
  if (text.empty()) return {};
  if (index.entry_count() != entries.size())
    return reidentify_with(text, entries, RestoreIndex::build(entries), runner);
  return reidentify_with(text, entries, index, runner);
}

}  // namespace velisk::reid
