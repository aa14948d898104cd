/*
 * Assembles the record of one run, moving the text and its layout in and emptying the two open
 * lists of the caller's `stats`.
 */
#include "app/stored_result.h"

#include <utility>

namespace velisk {

StoredResult make_stored_result(std::uint32_t doc_id, std::string doc_name, text::TextEncoding encoding,
                                std::optional<OutputSplit> output_split, std::string output, OutputBounds output_bounds,
                                engine::ResultStats& stats) {
  StoredResult r;
  r.doc_id = doc_id;
  r.doc_name = std::move(doc_name);
  r.output_split = std::move(output_split);
  r.output = std::move(output);
  r.output_bounds = std::move(output_bounds);
  r.irregular_spans = std::exchange(stats.irregular_spans, {});
  r.unrecognized_cells = std::exchange(stats.unrecognized_cells, {});
  // Asks the record's own lists: those in `stats` were emptied just above, and would make both
  // states look settled.
  r.irregular_state = engine::initial_resolution_state(r.irregular_spans.empty());
  r.unrecognized_state = engine::initial_resolution_state(r.unrecognized_cells.empty());
  r.encoding = encoding;
  return r;
}

}  // namespace velisk
