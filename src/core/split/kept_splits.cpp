/*
 * Packs each record's cell offsets into one run of 32-bit words and reads them back through a
 * cursor. take moves the cursor only when the id there matches, so records must be asked for in
 * the order they were kept.
 */
#include "core/split/kept_splits.h"

#include <limits>

namespace velisk::split {

namespace {
constexpr std::uint32_t kOpenQuote = std::uint32_t{1} << 31;
}  // namespace

void KeptSplits::keep(std::uint32_t id, std::uint64_t record_size, const LineSplit& split) {
  const std::size_t n = split.cells.size();
  // The count must leave the top bit free for the flag, and refusing n == 0 keeps n - 1 in take
  // from wrapping.
  if (record_size > std::numeric_limits<std::uint32_t>::max() || n >= kOpenQuote || n == 0) return;
  const std::size_t at = words_.size();
  last_ = at;
  words_.resize(at + 2 + 2 * n);
  std::uint32_t* w = words_.data() + at;
  w[0] = id;
  w[1] = static_cast<std::uint32_t>(n) | (split.open_quote ? kOpenQuote : 0);
  for (std::size_t k = 0; k < n; ++k) {
    w[2 + 2 * k] = static_cast<std::uint32_t>(split.cells[k].start);
    w[3 + 2 * k] = static_cast<std::uint32_t>(split.cells[k].end);
  }
}

bool KeptSplits::take(std::uint32_t id, LineSplit& out) {
  if (at_ + 2 > words_.size() || words_[at_] != id) return false;
  const std::uint32_t head = words_[at_ + 1];
  const std::size_t n = head & ~kOpenQuote;
  if (at_ + 2 + 2 * n > words_.size()) return false;
  const std::uint32_t* w = words_.data() + at_ + 2;
  out.cells.resize(n);
  out.separators.resize(n - 1);
  for (std::size_t k = 0; k < n; ++k) {
    out.cells[k] = Span{w[2 * k], w[2 * k + 1]};
    // Cells 0-3 and 4-7 give the separator 3-4.
    if (k > 0) out.separators[k - 1] = Span{w[2 * k - 1], w[2 * k]};
  }
  out.open_quote = (head & kOpenQuote) != 0;
  at_ += 2 + 2 * n;
  return true;
}

}  // namespace velisk::split
