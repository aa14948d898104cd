/*
 * Folds one record's cells into the statistics: the count is read before clear() drops the
 * moved-from cells, and the caller can then refill the same vector.
 */
#include "core/engine/unrecognized_cells.h"

#include <iterator>

namespace velisk::engine {

void note_unrecognized_cells(ResultStats& stats, std::uint64_t line, std::vector<UnrecognizedCell>& cells) {
  stats.cells_unrecognized += cells.size();
  add_reported_line(stats.unrecognized_lines, line);
  stats.unrecognized_cells.insert(stats.unrecognized_cells.end(), std::make_move_iterator(cells.begin()),
                                  std::make_move_iterator(cells.end()));
  cells.clear();
}

}  // namespace velisk::engine
