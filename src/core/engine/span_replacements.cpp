#include "core/engine/span_replacements.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/text/utf8.h"

namespace velisk::engine {

SpanReplacements::SpanReplacements(const SpanReplacements& other) { *this = other; }

SpanReplacements& SpanReplacements::operator=(const SpanReplacements& other) {
  if (this == &other) return *this;
  clear();
  other.merge_run();
  sorted_.reserve(other.sorted_.size());
  for (const SpanEntry& e : other.sorted_) sorted_.push_back(SpanEntry{e.first, keep(e.second)});
  next_insertion_ = other.next_insertion_;
  return *this;
}

std::string_view SpanReplacements::keep(std::string_view text) {
  if (text.empty()) return {};
  // The first blocks are small, for the maps that hold a handful of spans;
  // each new one doubles, up to a size that a long text fills a few of.
  constexpr std::size_t kFirstBlock = 256;
  constexpr std::size_t kLargestBlock = std::size_t{64} << 10;
  while (block_ < blocks_.size() && blocks_[block_].size - used_ < text.size()) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    const std::size_t grown = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
    const std::size_t size = std::max(grown, text.size());
    blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(size), size});
    used_ = 0;
  }
  char* at = blocks_[block_].bytes.get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, text.size()};
}

bool SpanReplacements::free_in(const std::vector<SpanEntry>& list, std::size_t start, std::size_t end) {
  // Entries do not overlap one another, so walking down from the last entry
  // that starts before `end`, the first one that starts before `start` is the
  // last that could reach the span.
  auto it = std::lower_bound(list.begin(), list.end(), SpanKey{end, 0, 0},
                             [](const SpanEntry& e, const SpanKey& k) { return e.first < k; });
  while (it != list.begin()) {
    --it;
    if (it->first.end > start) return false;
    if (it->first.start < start) return true;
  }
  return true;
}

bool SpanReplacements::span_is_free(std::size_t start, std::size_t end) const {
  if (end < start) return false;
  return free_in(sorted_, start, end) && free_in(run_, start, end);
}

void SpanReplacements::merge_run() const {
  if (run_.empty()) return;
  if (sorted_.empty()) {
    sorted_.swap(run_);  // the lists trade their room
    return;
  }
  if (sorted_.back().first < run_.front().first) {
    sorted_.insert(sorted_.end(), std::make_move_iterator(run_.begin()), std::make_move_iterator(run_.end()));
  } else {
    merged_.clear();
    merged_.reserve(sorted_.size() + run_.size());
    std::merge(std::make_move_iterator(sorted_.begin()), std::make_move_iterator(sorted_.end()),
               std::make_move_iterator(run_.begin()), std::make_move_iterator(run_.end()), std::back_inserter(merged_),
               [](const SpanEntry& a, const SpanEntry& b) { return a.first < b.first; });
    sorted_.swap(merged_);
  }
  run_.clear();
}

bool SpanReplacements::insert_span(std::size_t start, std::size_t end, std::string_view replacement) {
  // A claim after every one before it, as a rule's cells come: nothing to
  // look up, and it goes on the run. The entries do not overlap, so none
  // ends after the last one's end.
  if (sorted_.empty() && start <= end && (run_.empty() || run_.back().first.end <= start)) {
    append_to_run(start, end, replacement);
    return true;
  }
  if (!span_is_free(start, end)) return false;
  const SpanKey key{start, end, next_insertion_};
  // A claim before the run's last one starts a new run.
  if (!run_.empty() && !(run_.back().first < key)) merge_run();
  append_to_run(start, end, replacement);
  return true;
}

// Written field by field in place: an entry built aside and copied in is read
// back wider than it was written, which stalls on every claim.
void SpanReplacements::append_to_run(std::size_t start, std::size_t end, std::string_view replacement) {
  const std::string_view kept = keep(replacement);
  SpanEntry& e = run_.emplace_back();
  e.first.start = start;
  e.first.end = end;
  e.first.insertion = next_insertion_++;
  e.second = kept;
}

void rebuild_text(const SpanReplacements& replacements, std::string_view text, std::string& output) {
  std::size_t pos = 0;
  for (const auto& [key, replacement] : replacements.entries()) {
    // Callers take spans from this text; should one not fit, keep the output
    // made of whole characters: clamp to the text and widen to character boundaries.
    const std::size_t start = std::max(pos, text::floor_char_boundary(text, key.start));
    const std::size_t end = std::max(start, text::ceil_char_boundary(text, key.end));
    output.append(text.substr(pos, start - pos));
    output.append(replacement);
    pos = end;
  }
  output.append(text.substr(pos));
}

std::string apply_replacements(const SpanReplacements& replacements, std::string_view text) {
  if (replacements.empty()) return std::string(text);
  std::string output;
  output.reserve(text.size() + 16);
  rebuild_text(replacements, text, output);
  return output;
}

}  // namespace velisk::engine
