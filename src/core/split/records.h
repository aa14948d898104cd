#pragma once
// Cutting a whole text into logical records: one per line, except that a quoted cell left
// open at the end of a line takes following lines with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/lines.h"
#include "core/split/split_spec.h"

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
  RecordReader(std::string_view text, const SplitSpec& spec);
  std::optional<SplitRecord> next();

 private:
  std::string_view text_;
  lines::LineCursor cursor_;
  std::uint64_t line_no_ = 0;
  bool join_ = false;
  std::string separator_;
};

// Appends the records of `text` to `out` (cleared first), reusing its capacity.
void split_records(std::string_view text, const SplitSpec& spec, std::vector<SplitRecord>& out);

inline std::vector<SplitRecord> split_records(std::string_view text, const SplitSpec& spec) {
  std::vector<SplitRecord> out;
  split_records(text, spec, out);
  return out;
}

}  // namespace velisk::split
