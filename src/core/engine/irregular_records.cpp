/*
 * Settles the field count that data records should have, from a plain list of counts or from a
 * tally, and judges single records against it. The two forms of expected_field_count are meant to
 * agree, so a change to the tie rule in one belongs in the other too.
 */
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
    // For data counts 3, 3, 5, 5 the larger count 5 is the usual one; a header of 3 fields also
    // has two records, so 3 is returned.
    const auto with_header_count =
        static_cast<std::uint64_t>(std::count(data_counts.begin(), data_counts.end(), *header_count));
    if (with_header_count == usual.frequency) return *header_count;
  }
  return usual.value;
}

void FieldCountTally::add_other(std::uint64_t fields, std::uint64_t records) {
  for (std::size_t k = 0; k < counts_.size(); ++k) {
    if (counts_[k].first != fields) continue;
    counts_[k].second += records;
    last_ = k;
    return;
  }
  // The size before the append is the index of the new pair, so the next add looks there first.
  last_ = counts_.size();
  counts_.emplace_back(fields, records);
}

std::uint64_t expected_field_count(const FieldCountTally& data_counts, std::optional<std::uint64_t> header_count) {
  // As most_frequent: the count most records have, the larger one on a tie.
  detect::Frequency usual;
  for (const auto& [fields, records] : data_counts.counts())
    if (records > usual.frequency || (records == usual.frequency && fields > usual.value)) usual = {fields, records};
  if (header_count && *header_count != usual.value) {
    std::uint64_t with_header_count = 0;
    // The tally holds a field count in one pair only, so nothing needs summing.
    for (const auto& [fields, records] : data_counts.counts())
      if (fields == *header_count) with_header_count = records;
    if (with_header_count == usual.frequency) return *header_count;
  }
  return usual.value;
}

bool is_irregular_record(std::string_view record, std::uint64_t cells, bool open_quote, std::uint64_t expected,
                         const split::SplitShape* unquoted) {
  if (open_quote || cells != expected) return true;
  if (unquoted == nullptr || lines::find_line_break(record, 0) == record.size()) return false;
  lines::LineCursor cursor(record);
  // One line with another count keeps the record regular: with 3 expected, lines of 3 and 2 fields
  // pass, lines of 3 and 3 do not.
  while (const auto line = lines::next_line(cursor))
    if (split::count_fields(*unquoted, line->content) != expected) return false;
  return true;
}

}  // namespace velisk::engine
