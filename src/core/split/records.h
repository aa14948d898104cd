#pragma once
// Cutting a whole text into logical records: one per line, except that a quoted cell left
// open at the end of a line takes following lines with it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/lines.h"
#include "core/split/split_line.h"
#include "core/split/split_shape.h"

namespace velisk::split {

// One logical record; both views point into the text being split.
struct SplitRecord {
  std::string_view text;        // one line's content, or several lines with the breaks between them
  std::string_view terminator;  // that of the record's last line
  std::uint64_t line_no = 0;    // 1-based number of the record's first physical line
  bool operator==(const SplitRecord&) const = default;
};

// The most following lines that an open quoted cell may take into its record.
inline constexpr std::uint64_t kMaxJoinedLines = 50;

// Reads the records of a text one at a time, for callers that need not keep them all.
class RecordReader {
 public:
  RecordReader(std::string_view text, const SplitShape& split_shape);
  std::optional<SplitRecord> next();
  // The next record together with its split_line, which the reader mostly has in hand
  // already: a caller that needs both cuts each line once.
  std::optional<SplitRecord> next(LineSplit& cells);

 private:
  // A line read ahead while looking for the end of an open quoted cell.
  struct Pending {
    lines::Line line;
    std::int8_t closes = -1;  // unknown, no, yes: see closes_open_cell
  };
  static constexpr std::size_t kRing = 64;  // more than 1 + kMaxJoinedLines

  bool fill(std::size_t k);  // makes sure line `k` after the current one is read ahead
  Pending& ahead(std::size_t k) { return ring_[(head_ + k) % kRing]; }
  SplitRecord take(std::size_t lines);  // consumes the current line and lines - 1 more
  // How many following lines a record whose first line ends inside a quoted cell takes
  // with it: 0 when none of the next kMaxJoinedLines closes it.
  std::size_t lines_to_join();
  bool closes_open_cell(std::string_view line) const;

  std::string_view text_;
  lines::LineCursor cursor_;
  std::uint64_t line_no_ = 0;  // lines consumed so far
  SplitShape spec_;
  bool join_ = false;
  std::string separator_;
  std::array<Pending, kRing> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  // 0-based number of the first line not yet known to leave an open cell open: every line
  // after the current one and before it is known not to close one.
  std::uint64_t probe_ = 0;
};

// Appends the records of `text` to `out` (cleared first), reusing its capacity.
void split_records(std::string_view text, const SplitShape& split_shape, std::vector<SplitRecord>& out);

// The same, calling `alive` with the bytes cut so far every few thousand
// records; stops and answers false as soon as it answers false.
bool split_records(std::string_view text, const SplitShape& split_shape, std::vector<SplitRecord>& out,
                   const std::function<bool(std::uint64_t)>& alive);

inline std::vector<SplitRecord> split_records(std::string_view text, const SplitShape& split_shape) {
  std::vector<SplitRecord> out;
  split_records(text, split_shape, out);
  return out;
}

}  // namespace velisk::split
