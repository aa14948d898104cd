#pragma once
// Which data records of a text do not have the document's usual number of
// fields, so that the user can decide to keep or remove them.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/split/split_shape.h"

namespace velisk::engine {

// The field count most data records have, the larger one on a tie (1 when
// there is no data record). A header whose count ties with it wins the tie.
std::uint64_t expected_field_count(std::span<const std::uint64_t> data_counts,
                                   std::optional<std::uint64_t> header_count);

// Whether a data record that split into `cells` fields (`open_quote`: it ended
// inside a quoted cell) is irregular. `unquoted` is the separator without
// quote handling when quotes are on, else null: a record joined over several
// lines by a quoted cell whose every line alone has the expected count is
// more likely lines that lost a closing quote than one record, and is irregular.
bool is_irregular_record(std::string_view record, std::uint64_t cells, bool open_quote, std::uint64_t expected,
                         const split::SplitShape* unquoted);

}  // namespace velisk::engine
