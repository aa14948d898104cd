#pragma once
// What a pass over a document gives the run: the output text with the
// statistics of the pass (and, for a text, its layout), or why there is none.
// The text pass and the JSON pass have one shape, so that the run picks one
// by the document's kind and calls it the same way. Both work on the run's
// private copy of the table and report through the run's progress reporter.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/settings.h"
#include "core/engine/output_bounds.h"
#include "core/engine/output_split.h"
#include "core/engine/progress.h"
#include "core/engine/result_stats.h"
#include "core/engine/task_runner.h"
#include "core/mapping/mapping_table.h"
#include "core/result.h"
#include "core/search/literal_automaton.h"

namespace velisk::pass {

struct PassOutput {
  std::string output;
  engine::ResultStats stats;  // its span and cell lists still filled; the run moves them out
  // How the output splits into records and columns again (none for JSON),
  // and the records that its layout alone would cut otherwise.
  std::optional<engine::OutputSplit> split{};
  engine::OutputBounds bounds{};
  // Chunks of a run on threads done again because the table belied what
  // their recording guessed: a figure for the benchmarks, not for the page.
  std::uint64_t chunks_redone = 0;
};

struct PassError {
  enum class Kind : std::uint8_t {
    Cancelled,  // the run control heard a cancel
    BadJson,    // the JSON pass's scan failed at `position`
    Other,      // a matcher could not be built or a detection could not run: `message`
    // A pass on several threads found that a chunk, written again with the
    // table's answers, did not ask what it asked when recorded: a fault of
    // the pass. The table has been written to (see RunPasses::out_of_step_fails).
    OutOfStep,
  };
  Kind kind = Kind::Cancelled;
  std::uint64_t position = 0;
  std::string message;

  static PassError cancelled() { return {}; }
  static PassError bad_json(std::uint64_t at) { return {Kind::BadJson, at, {}}; }
  static PassError other(std::string text) { return {Kind::Other, 0, std::move(text)}; }
  static PassError out_of_step() { return {Kind::OutOfStep, 0, {}}; }
};

using PassResult = Result<PassOutput, PassError>;

// A pass: `table` is the run's private copy, in which tokens are reserved and
// entries added; `limits` bound the word and global-value searches. It fails
// with cancelled when the reporter answers false, with other when a search
// cannot be built or a detection cannot run. `runner` may share the pass's
// work among threads (see driver.h); the result is the same whatever it has.
using PassFn = PassResult (*)(std::string_view text, const config::AnonConfig& config, MappingTable& table,
                              engine::ProgressReporter& reporter, const search::AutomatonLimits& limits,
                              engine::TaskRunner& runner);

}  // namespace velisk::pass
