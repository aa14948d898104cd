#pragma once
// The pass over a document that is not JSON: delimited text, space-aligned
// or fixed-width columns, plain text and logs. It cuts the text into records
// and cells, applies the column rules in column order, removes deleted
// columns, runs the free-text pass over every cell that no rule wrote (over
// the whole record for lines before the data and space-aligned text), and
// writes every replacement in its cell's syntax. It notes the irregular
// records and the cells a fake-address rule could not read, with their
// offsets in the output, and the cells of the records that the output's
// layout alone would cut otherwise.
//
// Progress counts records, doubled with the global values, from the first
// message on: nothing is reported until the records are cut. A long record
// also asks the run's control after it is cut, after each cell a rule reads
// and after each cell's free-text pass, so a text of one huge line still
// shows it is alive and stops soon after cancel.
#include <string_view>

#include "core/config/settings.h"
#include "core/engine/progress.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/pass.h"
#include "core/search/literal_automaton.h"

namespace velisk::pass {

// A PassFn (see pass.h); by default the searches keep the automaton's own bounds alone.
PassResult run_text_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                         engine::ProgressReporter& reporter, const search::AutomatonLimits& limits = {},
                         engine::TaskRunner& runner = engine::sequential_runner());

}  // namespace velisk::pass
