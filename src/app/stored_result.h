#pragma once
// One result of a run, held in AppState.results under its result id. The
// engine's run fills it; closing a document removes the results made from it.
//
// A record in the map is never changed: a decision is made on a copy, which
// then replaces the map entry, so a command holding the record keeps reading
// it unchanged. Every member is a value, so a plain copy shares nothing with
// the record.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/engine/output_bounds.h"
#include "core/engine/output_split.h"
#include "core/engine/result_parts.h"
#include "core/engine/result_stats.h"
#include "core/export/export_result.h"
#include "core/text/encoding.h"

namespace velisk {

using engine::OutputBounds;
using engine::OutputSplit;

// The column names of a record's output, found by one pass over the whole
// output the first time they are asked for and kept from then on: a large
// output is cut once, not at every command that needs its columns. A copy
// starts empty (it shares nothing with the record it was copied from), and the
// names take no part in comparisons: they follow from the output alone.
class OutputColumnNames {
 public:
  OutputColumnNames() = default;
  OutputColumnNames(const OutputColumnNames&) {}
  OutputColumnNames& operator=(const OutputColumnNames&) {
    slot_ = std::make_unique<Slot>();
    return *this;
  }
  OutputColumnNames(OutputColumnNames&&) noexcept = default;
  OutputColumnNames& operator=(OutputColumnNames&&) noexcept = default;
  bool operator==(const OutputColumnNames&) const { return true; }

  // The names `find` gives, found at most once per record; callers on other
  // threads wait for the first.
  template <class Find>
  exports::ColumnNames get(Find&& find) const {
    if (!slot_) return find();  // a record moved from
    std::call_once(slot_->once, [&] { slot_->names = find(); });
    return slot_->names;
  }

 private:
  struct Slot {
    std::once_flag once;
    exports::ColumnNames names;
  };
  std::unique_ptr<Slot> slot_ = std::make_unique<Slot>();
};

struct StoredResult {
  std::uint32_t doc_id = 0;                   // the document the result was made from
  std::string doc_name{};                     // its name at the time of the run
  std::optional<OutputSplit> output_split{};  // none for a JSON document
  std::string output{};                       // the run's text, never changed afterwards
  OutputBounds output_bounds{};               // the cells of `output` that its layout alone would cut otherwise
  // Spans into `output`, ascending and not overlapping; no irregular span for JSON.
  std::vector<engine::IrregularSpan> irregular_spans{};
  std::vector<engine::UnrecognizedCell> unrecognized_cells{};
  std::optional<std::string> resolved{};  // the text rebuilt after a decision
  OutputBounds resolved_bounds{};         // the kept cells moved into `resolved`
  std::uint64_t short_count = 0;          // cells the last rebuilding gave a short identifier
  std::uint64_t masked = 0;               // cells the last rebuilding filled with "X"
  engine::ResolutionState irregular_state = engine::ResolutionState::None;
  engine::ResolutionState unrecognized_state = engine::ResolutionState::None;
  text::TextEncoding encoding = text::TextEncoding::utf8;  // of the source, for saving
  OutputColumnNames output_columns{};                      // of `output`: set `output` and its bounds before asking

  // The resolved text once a decision produced one, else the output.
  std::string_view text() const { return resolved ? std::string_view(*resolved) : std::string_view(output); }
  // The kept cells of that text.
  const OutputBounds& text_bounds() const { return resolved ? resolved_bounds : output_bounds; }
  // The decision its text awaits before it may leave, if any.
  engine::PendingQuestion pending() const { return engine::pending_question(irregular_state, unrecognized_state); }
  bool operator==(const StoredResult&) const = default;
};

// The record of a run: the two open lists are moved out of the statistics
// (which the page then receives without them), each state none when its list
// is empty and pending otherwise.
StoredResult make_stored_result(std::uint32_t doc_id, std::string doc_name, text::TextEncoding encoding,
                                std::optional<OutputSplit> output_split, std::string output, OutputBounds output_bounds,
                                engine::ResultStats& stats);

}  // namespace velisk
