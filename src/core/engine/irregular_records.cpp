#include "core/engine/irregular_records.h"

#include <algorithm>

#include "core/detect/detect.h"
#include "core/lines/lines.h"
#include "core/split/split_line.h"

namespace velisk::engine {

std::uint64_t expected_field_count(std::span<const std::uint64_t> data_counts,
                                   std::optional<std::uint64_t> header_count) {
  const detect::Frequency usual = detect::most_frequent(data_counts);
  if (header_count && *header_count != usual.value) {
    const auto with_header_count =
        static_cast<std::uint64_t>(std::count(data_counts.begin(), data_counts.end(), *header_count));
    if (with_header_count == usual.frequency) return *header_count;
  }
  return usual.value;
}

bool is_irregular_record(std::string_view record, std::uint64_t cells, bool open_quote, std::uint64_t expected,
                         const split::SplitShape* unquoted) {
  if (open_quote || cells != expected) return true;
  if (unquoted == nullptr || lines::find_line_break(record, 0) == record.size()) return false;
  lines::LineCursor cursor(record);
  while (const auto line = lines::next_line(cursor))
    if (split::count_fields(*unquoted, line->content) != expected) return false;
  return true;
}

}  // namespace velisk::engine
