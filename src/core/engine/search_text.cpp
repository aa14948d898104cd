#include "core/engine/search_text.h"

#include <algorithm>
#include <cstring>

#include "core/text/case_map.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace velisk::engine {
namespace {

// The loops over an ASCII stretch have no exit, so that the compiler
// vectorizes them: the stretch's end is found first.
void fold_ascii(const unsigned char* src, std::size_t n, char* dst) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = text::fold_ascii_char(src[i]);
}

// Tab to CR and space: the ASCII part of White_Space.
unsigned is_ascii_space(unsigned char b) {
  return static_cast<unsigned>(b == ' ') | static_cast<unsigned>(static_cast<unsigned char>(b - '\t') < 5);
}

struct SpaceFacts {
  bool replaced;  // a tab to CR was written as a space
  bool runs;      // two white-space bytes follow each other: the stretch must shrink
};

// fold_ascii, with every white-space byte written as a space.
SpaceFacts fold_ascii_spaced(const unsigned char* src, std::size_t n, char* dst) {
  unsigned replaced = 0, runs = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned char b = src[i];
    const unsigned space = is_ascii_space(b);
    replaced |= space & static_cast<unsigned>(b != ' ');
    runs |= space & is_ascii_space(src[i + 1]);
    dst[i] = space != 0 ? ' ' : text::fold_ascii_char(b);
  }
  const unsigned char last = src[n - 1];
  const unsigned space = is_ascii_space(last);
  replaced |= space & static_cast<unsigned>(last != ' ');
  dst[n - 1] = space != 0 ? ' ' : text::fold_ascii_char(last);
  return {replaced != 0, runs != 0};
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

// From the first character whose folding is not one character of its own
// length, offsets differ, and everything before maps to itself.
bool SearchText::start_map(std::string_view source, std::size_t upto) {
  if (source.size() > UINT32_MAX) return false;
  start_positions(source, upto);
  mapped_ = true;
  return true;
}

void SearchText::make_room(std::size_t bytes) {
  if (buffer_.size() < bytes) buffer_.resize(std::max(bytes, buffer_.size() + buffer_.size() / 2));
}

// The stretch of n ASCII bytes at `from`, already folded at o with its white
// space written as spaces, with each space that follows another dropped into
// the run before it.
bool SearchText::collapse_stretch(std::string_view source, std::size_t from, std::size_t n, std::size_t& o) {
  char* out = buffer_.data() + o;
  std::size_t w = 0;
  for (std::size_t r = 0; r < n; ++r) {
    const char b = out[r];
    const std::size_t at = from + r;
    if (b == ' ' && after_space_) {
      if (!mapped_ && !start_map(source, at)) return false;
      positions_.back().end = static_cast<std::uint32_t>(at + 1);
      spaces_changed_ = true;
      continue;
    }
    out[w++] = b;
    if (mapped_) positions_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + 1)});
    after_space_ = b == ' ';
  }
  o += w;
  return true;
}

bool SearchText::assign_folded(std::string_view source, bool collapse_space) {
  positions_.clear();
  ascii_ = true;
  mapped_ = false;
  after_space_ = false;
  spaces_changed_ = false;
  make_room(source.size() + text::kMaxFoldedBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  std::size_t i = 0, o = 0;
  while (i < source.size()) {
    const std::size_t end = text::skip_ascii(source, i);
    if (end > i) {
      const std::size_t n = end - i;
      make_room(o + n);
      char* out = buffer_.data() + o;
      bool runs = false;
      if (collapse_space) {
        const SpaceFacts facts = fold_ascii_spaced(bytes + i, n, out);
        spaces_changed_ = spaces_changed_ || facts.replaced;
        runs = facts.runs || (after_space_ && out[0] == ' ');
      } else {
        fold_ascii(bytes + i, n, out);
      }
      if (runs) {
        if (!collapse_stretch(source, i, n, o)) return false;
      } else {
        if (mapped_) {
          const std::size_t base = positions_.size();
          positions_.resize(base + n);
          for (std::size_t k = 0; k < n; ++k)
            positions_[base + k] = {static_cast<std::uint32_t>(i + k), static_cast<std::uint32_t>(i + k + 1)};
        }
        after_space_ = collapse_space && out[n - 1] == ' ';
        o += n;
      }
      i = end;
      if (i == source.size()) break;
    }
    ascii_ = false;
    const text::Utf8Step step = text::utf8_step(source, i);
    make_room(o + text::kMaxFoldedBytes);
    char* out = buffer_.data() + o;
    std::size_t written = step.length;
    bool same = true;  // one character of the source's length
    if (!step.valid) {
      std::memcpy(out, source.data() + i, step.length);  // damaged bytes stay as they are
      after_space_ = false;
    } else if (collapse_space && text::is_white_space(step.c)) {
      spaces_changed_ = true;
      if (after_space_) {  // joins the run before it
        if (!mapped_ && !start_map(source, i)) return false;
        positions_.back().end = static_cast<std::uint32_t>(i + step.length);
        i += step.length;
        continue;
      }
      out[0] = ' ';
      written = 1;
      same = false;  // no character above 7F is one byte long
      after_space_ = true;
    } else {
      const text::FoldedChar folded = text::fold_char(step.c, out);
      written = folded.length;
      same = folded.one_char && folded.length == step.length;
      after_space_ = false;
    }
    if (!same && !mapped_ && !start_map(source, i)) return false;
    if (mapped_)
      positions_.insert(positions_.end(), written,
                        SourceChar{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + step.length)});
    o += written;
    i += step.length;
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
