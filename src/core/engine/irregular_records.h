#pragma once
// Which data records of a text do not have the document's usual number of
// fields, so that the user can decide to keep or remove them.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/split/split_shape.h"

namespace velisk::engine {

// The field count most data records have, the larger one on a tie (1 when
// there is no data record). A header whose count ties with it wins the tie.
std::uint64_t expected_field_count(std::span<const std::uint64_t> data_counts,
                                   std::optional<std::uint64_t> header_count);

// How many data records have each field count, for a pass that goes through
// millions of them and need not keep a count for each. Records mostly share
// one count: the last one met is looked at first.
class FieldCountTally {
 public:
  void add(std::uint64_t fields, std::uint64_t records = 1) {
    if (last_ < counts_.size() && counts_[last_].first == fields) {
      counts_[last_].second += records;
      return;
    }
    add_other(fields, records);
  }
  void add(const FieldCountTally& other) {
    for (const auto& [fields, records] : other.counts_) add(fields, records);
  }
  // (field count, records), in the order first met.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& counts() const { return counts_; }

 private:
  void add_other(std::uint64_t fields, std::uint64_t records);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> counts_;
  std::size_t last_ = 0;
};

// The same from a tally of the data records' counts.
std::uint64_t expected_field_count(const FieldCountTally& data_counts, std::optional<std::uint64_t> header_count);

// Whether a data record that split into `cells` fields (`open_quote`: it ended
// inside a quoted cell) is irregular. `unquoted` is the separator without
// quote handling when quotes are on, else null: a record joined over several
// lines by a quoted cell whose every line alone has the expected count is
// more likely lines that lost a closing quote than one record, and is irregular.
bool is_irregular_record(std::string_view record, std::uint64_t cells, bool open_quote, std::uint64_t expected,
                         const split::SplitShape* unquoted);

}  // namespace velisk::engine
