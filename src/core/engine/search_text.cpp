#include "core/engine/search_text.h"

#include <cstring>

#include "core/text/utf8.h"
#include "core/util/to_lower.h"

namespace velisk::engine {
namespace {

// Lowers A-Z up to the first byte above 7F and returns where it stopped; the
// loop over the ASCII stretch has no exit, so that the compiler vectorizes it.
std::size_t lower_ascii(std::string_view src, std::size_t from, char* dst) {
  const std::size_t end = text::skip_ascii(src, from);
  for (std::size_t i = from; i < end; ++i) {
    const auto b = static_cast<unsigned char>(src[i]);
    dst[i - from] = static_cast<char>(b | (static_cast<unsigned char>(b - 'A') < 26 ? 0x20 : 0));
  }
  return end - from;
}

}  // namespace

void SearchText::start_positions(std::string_view source, std::size_t upto) {
  positions_.resize(upto);
  for (std::size_t pos = 0; pos < upto;) {
    const std::size_t len = text::utf8_step(source, pos).length;
    for (std::size_t k = 0; k < len; ++k)
      positions_[pos + k] = {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(pos + len)};
    pos += len;
  }
}

bool SearchText::assign_lowered(std::string_view source) {
  positions_.clear();
  // No character's lower case is more than half as long again as itself.
  const std::size_t room = source.size() + source.size() / 2 + 8;
  if (buffer_.size() < room) buffer_.resize(room);
  char* out = buffer_.data();
  std::size_t i = lower_ascii(source, 0, out);
  std::size_t o = i;
  ascii_ = i == source.size();
  bool mapped = false;
  while (i < source.size()) {
    const text::Utf8Step step = text::utf8_step(source, i);
    lowered_char_.clear();
    if (step.valid) {
      util::append_lower(lowered_char_, step.c);
    } else {
      lowered_char_.append(source.substr(i, step.length));  // damaged bytes stay as they are
    }
    std::memcpy(out + o, lowered_char_.data(), lowered_char_.size());
    if (!mapped && lowered_char_.size() != step.length) {
      // The first character whose lower case is longer or shorter: from here
      // on offsets differ, and everything before maps to itself.
      if (source.size() > UINT32_MAX) return false;
      start_positions(source, i);
      mapped = true;
    }
    if (mapped) {
      const SourceChar c{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + step.length)};
      positions_.insert(positions_.end(), lowered_char_.size(), c);
    }
    o += lowered_char_.size();
    i += step.length;
    const std::size_t run = lower_ascii(source, i, out + o);
    if (mapped)
      for (std::size_t k = i; k < i + run; ++k)
        positions_.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k + 1)});
    i += run;
    o += run;
  }
  size_ = o;
  return true;
}

std::pair<std::size_t, std::size_t> SearchText::to_source(std::string_view source, std::size_t start,
                                                          std::size_t end) const {
  if (!positions_.empty()) return {positions_[start].start, positions_[end - 1].end};
  if (ascii_) return {start, end};
  // Same offsets, but a pattern need not begin or end on a whole character.
  return {text::floor_char_boundary(source, start), text::ceil_char_boundary(source, end)};
}

}  // namespace velisk::engine
