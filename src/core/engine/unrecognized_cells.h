#pragma once
// The values of one record (or one JSON document) that a fake-address rule
// could not read, handed to the statistics once their output offsets are known.
#include <cstdint>
#include <vector>

#include "core/engine/result_parts.h"
#include "core/engine/result_stats.h"

namespace velisk::engine {

// Counts the cells, lists `line` (1-based; not again when it is the last one
// listed, nor beyond the list's limit) and moves the cells, in order, to the
// statistics' list. `cells` is left empty with its capacity, for the next record.
void note_unrecognized_cells(ResultStats& stats, std::uint64_t line, std::vector<UnrecognizedCell>& cells);

}  // namespace velisk::engine
