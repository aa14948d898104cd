#pragma once
// What the text pass and the JSON pass give the run: the output text with the
// statistics of the pass (and, for a text, its layout), or why there is none. Both passes work on the run's
// private copy of the table and report through the run's progress reporter.
#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/output_bounds.h"
#include "core/engine/output_split.h"
#include "core/engine/result_stats.h"
#include "core/util/result.h"

namespace velisk::engine {

struct PassOutput {
  std::string output;
  ResultStats stats;  // its span and cell lists still filled; the run moves them out
  // How the output splits into records and columns again (none for JSON),
  // and the records that its layout alone would cut otherwise.
  std::optional<OutputSplit> split{};
  OutputBounds bounds{};
};

struct PassError {
  enum class Kind : std::uint8_t {
    Cancelled,  // report_progress answered false
    BadJson,    // the JSON pass's scan failed at `position`
    Other,      // a matcher could not be built or a detection could not run: `message`
  };
  Kind kind = Kind::Cancelled;
  std::uint64_t position = 0;
  std::string message;

  static PassError cancelled() { return {}; }
  static PassError bad_json(std::uint64_t at) { return {Kind::BadJson, at, {}}; }
  static PassError other(std::string text) { return {Kind::Other, 0, std::move(text)}; }
};

using PassResult = Result<PassOutput, PassError>;

}  // namespace velisk::engine
