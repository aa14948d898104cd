#pragma once
// The pseudonymisation of a JSON document. The text is scanned once, never
// parsed into a tree: every change (a replaced scalar or key, a removed
// member) is a byte span of the source, and the output is the source with
// those spans replaced, so white space, key order, number forms and the
// escapes of untouched strings stay as they were.
//
// Values are chosen by the field rules (a path compared byte for byte with
// the scanned path, the later of two rules with one path winning); the word
// list, the global values and the detections apply inside string values
// without a rule and inside keys. A rule turns any scalar it replaces into a
// JSON string; numbers, booleans and null without a rule never change.
//
// Failures and the table: a text that does not scan, a word list that cannot
// be prepared, and a cancel asked before the first value all fail before the
// table is touched. Past that point (a cancel at a later progress check, a
// global-value search that cannot be built, a detection that fails) the table
// holds what the pass had issued so far: the run hands the pass a copy of its
// table and drops it on any failure, and that copy is the guarantee.
#include <memory>
#include <string_view>

#include "core/config/settings.h"
#include "core/engine/progress.h"
#include "core/json/scan.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/pass.h"
#include "core/search/literal_automaton.h"

namespace velisk::pass {

// A PassFn (see pass.h). Progress counts scalar values: a report before
// value 0, 2,000, 4,000… and one with done == total at the end. Inside the
// loops over the values the cancel flag is also read at every value
// (check_long_unit), so that one huge string does not hide the run from the
// page or from a cancel. A text that does not scan fails with bad_json.
//
// With a runner of several threads, a document of at least the runner's
// threads_from_bytes has its values and keys shared out in chunks (see
// driver.h), the scan staying on one thread.
PassResult run_json_pass(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                         engine::ProgressReporter& reporter, const search::AutomatonLimits& limits = {},
                         engine::TaskRunner& runner = engine::sequential_runner());

// The same pass on a text whose index was kept when it was opened (made by
// json::index_json from this very text): the text is not scanned again,
// unless a rule deletes members, whose member lists the index does not hold.
// The pass lets go of the index before it builds the output, so that an index
// handed over by its only holder is freed by then.
PassResult run_indexed_json_pass(std::string_view text, std::shared_ptr<const json::JsonValueIndex> index,
                                 const config::AnonConfig& config, MappingTable& table,
                                 engine::ProgressReporter& reporter, const search::AutomatonLimits& limits = {},
                                 engine::TaskRunner& runner = engine::sequential_runner());

// The indexed pass's shape, for the run to call it beside a PassFn.
using IndexedJsonPassFn = PassResult (*)(std::string_view text, std::shared_ptr<const json::JsonValueIndex> index,
                                         const config::AnonConfig& config, MappingTable& table,
                                         engine::ProgressReporter& reporter, const search::AutomatonLimits& limits,
                                         engine::TaskRunner& runner);

}  // namespace velisk::pass
