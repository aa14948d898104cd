#pragma once
// The lower-cased copy of a text that case-insensitive searches run over, and
// the way back from its offsets to the source's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velisk::engine {

class SearchText {
 public:
  // Lower-cases `source` character by character as util::to_lower does.
  // False when the text needs a position map and is too long for its 32-bit
  // offsets. The buffers are kept from one call to the next.
  bool assign_lowered(std::string_view source);

  std::string_view text() const { return {buffer_.data(), size_}; }
  // Whether offsets into the search text are offsets into the source.
  bool same_offsets() const { return positions_.empty(); }

  // The source span that the search span [start, end) came from (end > start):
  // from the start of the character that gave its first byte to the end of
  // the one that gave its last byte.
  std::pair<std::size_t, std::size_t> to_source(std::string_view source, std::size_t start,
                                                std::size_t end) const;

 private:
  struct SourceChar {
    std::uint32_t start;
    std::uint32_t end;
  };
  void start_positions(std::string_view source, std::size_t upto);

  std::string buffer_;  // the search text, then room to spare
  std::size_t size_ = 0;
  std::string lowered_char_;
  // For each byte of the search text, the source character it came from;
  // empty when every character kept its length, so that offsets are the same.
  std::vector<SourceChar> positions_;
  bool ascii_ = true;
};

}  // namespace velisk::engine
