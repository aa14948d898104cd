#pragma once
// A copy of a text with its backslash escapes removed, case-folded or not, and
// the way back from each of its bytes to the input characters that produced it.
//
// The copy that the searches run over must not lose a token to a Markdown
// escape ("CLIENT\_1") or a JSON one ("\/"), while the stretch restored in the
// input must cover the backslashes inside the token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mapping/memory_block.h"

namespace velisk::reid {

// The input range of the characters that produced one byte of the copy.
struct SourceRange {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  bool operator==(const SourceRange&) const = default;
};

class UnescapedText {
 public:
  // Borrows `input` (valid UTF-8), which must outlive the copy.
  UnescapedText(std::string_view input, bool fold);

  std::string_view text() const { return text_; }
  // The input range of the characters that produced byte `i` of text().
  SourceRange offset(std::size_t i) const;
  // The input range that the range [start, end) of text() came from (end > start):
  // from the start of offset(start) to the end of offset(end - 1).
  std::pair<std::size_t, std::size_t> to_source(std::size_t start, std::size_t end) const {
    // Most copies line up with their input byte for byte, and most ranges
    // begin and end on its character boundaries.
    if (uneven_.empty() && on_boundary(start) && on_boundary(end)) return {start, end};
    return {offset(start).start, offset(end - 1).end};
  }

 private:
  // Characters whose produced bytes do not line up with their input bytes:
  // escape pairs, or characters whose folding has another length. One record
  // holds a run of them of one shape, each right after the one before, so
  // that a text of nothing but escapes needs a handful, not one per pair.
  // Between two runs, bytes line up one for one, shifted by what came before.
  struct Uneven {
    std::size_t out = 0;  // first produced byte
    std::size_t in = 0;   // first input byte
    std::uint32_t count = 0;
    std::uint8_t out_size = 0;  // per character
    std::uint8_t in_size = 0;
  };
  bool on_boundary(std::size_t i) const {
    return i >= input_.size() || (static_cast<unsigned char>(input_[i]) & 0xC0) != 0x80;
  }
  // `count` characters of one shape, each right after the one before.
  void add_uneven(std::size_t out, std::size_t out_size, std::size_t in, std::size_t in_size, std::size_t count = 1);

  std::string_view input_;
  // The copy, when it differs from the input: in a block of its own, since
  // fresh memory is best taken in huge pages for a long text.
  mapping::MemoryBlock owned_;
  std::string_view text_;       // owned_, or the input itself
  std::vector<Uneven> uneven_;  // by position
};

}  // namespace velisk::reid
