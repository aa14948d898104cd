#pragma once
// A run's counts as the page reads them under "stats": members in the order
// of the structure, without the two lists the stored result keeps.
#include <string>

#include "core/engine/result_stats.h"
#include "core/json/json_writer.h"

namespace velisk::replies {

// The counts as a compact JSON object, appended to `out`.
void write_result_stats_object(std::string& out, const engine::ResultStats& stats);
// The member "stats" of a reply being written.
void write_result_stats(json::ObjectWriter& reply, const engine::ResultStats& stats);

}  // namespace velisk::replies
