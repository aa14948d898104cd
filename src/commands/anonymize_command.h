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

// The passes a run calls, by the document's json flag; a JSON document with
// an index kept from its opening goes to `indexed_json` when there is one.
struct RunPasses {
  pass::PassFn text;
  pass::PassFn json;
  pass::IndexedJsonPassFn indexed_json = nullptr;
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
  std::uint64_t chunks_redone = 0;        // chunks written again because the table belied their recording
  std::uint64_t one_thread_restarts = 0;  // runs on threads that fell out of step and were started again on one
  // Room for the reply, reserved before the table is committed: a run that
  // changed the table does not then fail to tell the page so.
  std::string reply_room;
};

// {resultId, docId, preview, truncated, size, stats, tableSize}
void write_anonymize_response(std::string& out, const AnonymizeResponse& response);

Result<AnonymizeResponse, AppError> run_anonymize_job(
    AppState& state, std::uint32_t id, const config::AnonConfig& config, engine::ProgressChannel& channel,
    const RunPasses& passes = engine_passes(), const engine::ProgressClock& clock = engine::steady_progress_clock());

// The redo counts of the latest anonymize command (zero after one that
// failed), for the harness's benchmarks.
struct RunRedoCounts {
  std::uint64_t chunks_redone = 0;
  std::uint64_t one_thread_restarts = 0;
};
RunRedoCounts last_run_redo_counts();

// async
void anonymize(CommandContext& ctx, const platform::Call& call, Reply& reply);

// A hold on runs for the test harness, which uses it to change the table while
// a run waits; the product never installs one. While one is installed, every
// progress point of a run is sent, and the hold sees each message after it
// went to the page, on the run's thread, and may block it there.
class RunHold {
 public:
  virtual void on_progress(std::string_view message) = 0;

 protected:
  ~RunHold() = default;
};
void set_run_hold(RunHold* hold);

}  // namespace velisk::commands
