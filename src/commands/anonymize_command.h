#pragma once
// anonymize {id, config, onProgress}: one run of the engine over a loaded
// document, on a private copy of the mapping table, with progress messages on
// the page's channel. The copy replaces the shared table only when nothing else
// changed the table meanwhile; otherwise the run starts again on a fresh copy.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command.h"
#include "core/config/settings.h"
#include "core/engine/progress.h"
#include "core/engine/result_stats.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/json_pass.h"
#include "core/pass/pass.h"

namespace velisk::commands {

// Whether a run out of step fails by default: in the builds with the tests
// or the sanitizers.
bool out_of_step_fails_by_default();
// What a run out of step fails with where it fails.
inline constexpr std::string_view kOutOfStepText = "le traitement sur plusieurs fils s'est désaccordé";

// The passes a run calls, by the document's json flag; a JSON document with
// an index kept from its opening goes to `indexed_json` when there is one.
struct RunPasses {
  pass::PassFn text;
  pass::PassFn json;
  pass::IndexedJsonPassFn indexed_json = nullptr;
  // A run on threads out of step is a fault of the engine: in the builds that
  // test it, the run fails with it; otherwise the run starts again on one
  // thread, and its statistics count it (outOfStepRestarts).
  bool out_of_step_fails = out_of_step_fails_by_default();
};
RunPasses engine_passes();

// A run whose table changed under it starts again at most this many times,
// then gives up with `other`: a table that keeps changing (resolutions or
// imports without end) would otherwise hold the run forever.
inline constexpr int kMaxRunRestarts = 3;
inline constexpr std::string_view kTableKeptChangingText =
    "la table de correspondance a changé pendant chaque essai du traitement ; relancez-le";

struct AnonymizeResponse {
  std::uint32_t result_id = 0;
  std::uint32_t doc_id = 0;
  std::string preview;
  bool truncated = false;
  std::uint64_t size = 0;     // bytes of the whole output
  engine::ResultStats stats;  // its span and cell lists moved into the stored result
  std::uint64_t table_size = 0;
  // What the run did again, for the benchmarks; not part of the page's reply.
  std::uint64_t chunks_redone = 0;  // chunks written again because the table belied their recording
  // Room for the reply, reserved before the table is committed: a run that
  // changed the table does not then fail to tell the page so.
  std::string reply_room;
};

// {resultId, docId, preview, truncated, size, stats, tableSize}
void write_anonymize_response(std::string& out, const AnonymizeResponse& response);

Result<AnonymizeResponse, AppError> run_anonymize_job(
    AppState& state, std::uint32_t id, const config::AnonConfig& config, engine::ProgressChannel& channel,
    const RunPasses& passes = engine_passes(), const engine::ProgressClock& clock = engine::steady_progress_clock());

// async
void anonymize(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
