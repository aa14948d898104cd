#include "core/json/value_edits.h"

#include <algorithm>

#include "core/memory/big_buffer.h"
#include "core/text/utf8.h"

namespace velisk::json {

void ValueEdits::reserve(std::size_t count) { memory::reserve_large_pages(phases_.back(), count); }

bool ValueEdits::free_in(const Phase& phase, std::uint64_t start, std::uint64_t end) {
  // The ends of accepted claims never decrease in order: a span at or past
  // the last end is free, as nearly every value of a pass in text order is.
  if (phase.empty() || phase.back().end <= start) return true;
  // The claims of a phase do not overlap one another, so walking down from
  // the last one that starts before `end`, the first that starts before
  // `start` is the last that could reach the span.
  auto it =
      std::lower_bound(phase.begin(), phase.end(), end, [](const Edit& e, std::uint64_t at) { return e.start < at; });
  while (it != phase.begin()) {
    --it;
    if (it->end > start) return false;
    if (it->start < start) return true;
  }
  return true;
}

bool ValueEdits::span_is_free(std::uint64_t start, std::uint64_t end) const {
  if (end < start) return false;
  return std::all_of(phases_.begin(), phases_.end(), [&](const Phase& p) { return free_in(p, start, end); });
}

bool ValueEdits::insert_span(std::uint64_t start, std::uint64_t end, std::string_view replacement) {
  if (!span_is_free(start, end)) return false;
  const Edit e{start, end, texts_.size(), replacement.size()};
  texts_.append(replacement);
  Phase& phase = phases_.back();
  const auto before = [](const Edit& a, const Edit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  };
  if (phase.empty() || !before(e, phase.back())) {
    phase.push_back(e);
  } else {
    phase.insert(std::upper_bound(phase.begin(), phase.end(), e, before), e);
  }
  return true;
}

void ValueEdits::append(const ValueEdits& later) {
  for (const Phase& p : later.phases_)
    for (const Edit& e : p) (void)insert_span(e.start, e.end, later.text_of(e));
}

void ValueEdits::clear() {
  phases_.resize(1);
  phases_.front().clear();
  texts_.clear();
}

bool ValueEdits::empty() const {
  return std::all_of(phases_.begin(), phases_.end(), [](const Phase& p) { return p.empty(); });
}

template <class F>
void ValueEdits::in_order(F f) const {
  std::vector<std::size_t> next(phases_.size(), 0);
  for (;;) {
    const Edit* best = nullptr;
    std::size_t from = 0;
    // Ties go to the earlier phase: its claims came first.
    for (std::size_t p = 0; p < phases_.size(); ++p) {
      if (next[p] == phases_[p].size()) continue;
      const Edit& e = phases_[p][next[p]];
      if (best == nullptr || e.start < best->start || (e.start == best->start && e.end < best->end)) {
        best = &e;
        from = p;
      }
    }
    if (best == nullptr) return;
    ++next[from];
    f(*best);
  }
}

std::size_t ValueEdits::rebuilt_size(std::size_t text_size) const {
  std::size_t size = text_size;
  for (const Phase& p : phases_)
    for (const Edit& e : p) size = size - static_cast<std::size_t>(e.end - e.start) + static_cast<std::size_t>(e.size);
  return size;
}

void ValueEdits::rebuild(std::string_view text, std::string& out) const {
  std::size_t pos = 0;
  in_order([&](const Edit& e) {
    // Spans come from this text; should one not fit, keep the output made of
    // whole characters: clamp to the text and widen to character boundaries.
    const std::size_t start = std::max(pos, text::floor_char_boundary(text, static_cast<std::size_t>(e.start)));
    const std::size_t end = std::max(start, text::ceil_char_boundary(text, static_cast<std::size_t>(e.end)));
    out.append(text.substr(pos, start - pos));
    out.append(text_of(e));
    pos = end;
  });
  out.append(text.substr(pos));
}

void ValueEdits::shift_offsets(std::span<std::uint64_t*> offsets) const {
  // Each offset moves by the length changes of the edits that end at or
  // before it; in claim order their ends never decrease, so one sweep over
  // the offsets in ascending order serves them all.
  std::stable_sort(offsets.begin(), offsets.end(),
                   [](const std::uint64_t* a, const std::uint64_t* b) { return *a < *b; });
  std::vector<const Edit*> edits;
  in_order([&](const Edit& e) { edits.push_back(&e); });
  std::size_t k = 0;
  std::uint64_t delta = 0;  // modulo 2^64: the sum never goes below zero for an offset in the text
  for (std::uint64_t* offset : offsets) {
    for (; k < edits.size() && edits[k]->end <= *offset; ++k)
      delta += edits[k]->size - (edits[k]->end - edits[k]->start);
    *offset += delta;
  }
}

}  // namespace velisk::json
