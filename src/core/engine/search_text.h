#pragma once
// The case-folded copy of a text that case-insensitive searches run over,
// white space collapsed as in the normalised key when asked, and the way back
// from its offsets to the source's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velisk::engine {

class SearchText {
 public:
  // Folds `source` character by character as text::fold_case does; with
  // `collapse_space`, every run of White_Space becomes one space, as
  // collapse_whitespace makes the key of a value. False when the text needs a
  // position map and is too long for its 32-bit offsets. The buffers are kept
  // from one call to the next.
  bool assign_folded(std::string_view source, bool collapse_space = false);

  std::string_view text() const { return {buffer_.data(), size_}; }
  // Whether offsets into the search text are offsets into the source.
  bool same_offsets() const { return positions_.empty(); }
  // Whether collapsing changed any white space: when not, the text is the one
  // that folding alone gives.
  bool spaces_changed() const { return spaces_changed_; }

  // The source span that the search span [start, end) came from (end > start):
  // from the start of the character that gave its first byte to the end of
  // the one that gave its last byte.
  std::pair<std::size_t, std::size_t> to_source(std::string_view source, std::size_t start, std::size_t end) const;
  // Whether [start, end) begins where the folding of a source character begins
  // and ends where one ends: a match inside the "ss" of ß stands for no text.
  bool whole_chars(std::size_t start, std::size_t end) const {
    if (positions_.empty()) return true;
    return (start == 0 || positions_[start - 1].start != positions_[start].start) &&
           (end == size_ || positions_[end].start != positions_[end - 1].start);
  }

 private:
  struct SourceChar {
    std::uint32_t start;
    std::uint32_t end;
  };
  void start_positions(std::string_view source, std::size_t upto);
  bool start_map(std::string_view source, std::size_t upto);
  void make_room(std::size_t bytes);
  bool collapse_stretch(std::string_view source, std::size_t from, std::size_t n, std::size_t& o);

  std::string buffer_;  // the search text, then room to spare
  std::size_t size_ = 0;
  // For each byte of the search text, the source character (or white-space
  // run) it came from; empty while every character folds to one of its own
  // length, so that offsets are the same.
  std::vector<SourceChar> positions_;
  bool ascii_ = true;
  bool mapped_ = false;
  bool after_space_ = false;  // the last byte written stands for white space
  bool spaces_changed_ = false;
};

}  // namespace velisk::engine
