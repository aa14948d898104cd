#include "commands/anonymize_command.h"

#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "app/args.h"
#include "app/document.h"
#include "app/memory_return.h"
#include "app/no_memory.h"
#include "app/replies/progress_json.h"
#include "app/replies/result_stats_json.h"
#include "app/result_render.h"
#include "app/stored_result.h"
#include "app/thread_runner.h"
#include "core/config/settings_read.h"
#include "core/json/json_writer.h"
#include "core/pass/json_pass.h"
#include "core/pass/text_pass.h"

namespace velisk::commands {
namespace {

// The page's channel.
class PageProgress final : public engine::ProgressChannel {
 public:
  explicit PageProgress(Channel channel) : channel_(channel) {}
  void send(engine::ProgressEvent event) override { channel_.send(replies::progress_json(event)); }

 private:
  Channel channel_;
};

AppError pass_failure(const pass::PassError& error) {
  switch (error.kind) {
    case pass::PassError::Kind::Cancelled: return AppError(ErrorCode::cancelled);
    case pass::PassError::Kind::BadJson: return AppError::bad_json(error.position);
    case pass::PassError::Kind::OutOfStep: return AppError::other(std::string(kOutOfStepText));
    case pass::PassError::Kind::Other: break;
  }
  return AppError::other(error.message);
}

// What one attempt leaves when its table copy can be committed.
struct Attempt {
  MappingTable table;
  std::uint64_t noted_changes;
  StoredResult result;
  PreviewText preview;
  engine::ResultStats stats;
  std::uint64_t chunks_redone;
};

Result<Attempt, AppError> run_once(AppState& state, const Document& doc, std::uint32_t id,
                                   const config::AnonConfig& config, const RunPasses& passes,
                                   engine::ProgressReporter& reporter) {
  std::optional<MappingTable> copy;
  std::uint64_t noted = 0;
  // A copy that could not be made changed nothing: the lock stays usable.
  const auto take_copy = [&]() -> Status<AppError> {
    copy.reset();
    return state.table.read([&](const TableState& t) {
      copy.emplace(t.table);
      noted = t.changes;
    });
  };
  if (auto taken = take_copy(); !taken) return Err{std::move(taken.error())};
  const pass::PassFn pass_fn = doc.json ? passes.json : passes.text;
  // The run takes the document's index, so that it is freed before the output
  // is built; a second try, like any later run, scans the text again.
  auto index = doc.json && passes.indexed_json ? doc.json_index.take() : nullptr;
  const auto run_pass = [&](engine::TaskRunner& on) {
    return index ? passes.indexed_json(doc.text, std::move(index), config, *copy, reporter, {}, on)
                 : pass_fn(doc.text, config, *copy, reporter, {}, on);
  };
  ThreadRunner runner(ThreadRunner::machine_threads());
  auto done = run_pass(runner);
  const bool out_of_step = !done && done.error().kind == pass::PassError::Kind::OutOfStep;
  if (out_of_step && !passes.out_of_step_fails) {
    // The copy holds what the threads issued: start again from the table, on
    // one thread, and say so in the statistics.
    if (auto taken = take_copy(); !taken) return Err{std::move(taken.error())};
    done = run_pass(engine::sequential_runner());
    if (done) ++done->stats.out_of_step_restarts;
  }
  if (!done) return Err{pass_failure(done.error())};
  StoredResult result = make_stored_result(id, doc.name, doc.encoding, std::move(done->split), std::move(done->output),
                                           std::move(done->bounds), done->stats);
  PreviewText preview = masked_preview(result, *copy);
  return Attempt{std::move(*copy),   noted, std::move(result), std::move(preview), std::move(done->stats),
                 done->chunks_redone};
}

// Replaces the shared table with the attempt's copy when the change counter
// still has the value noted at the copy. The table given up is freed after
// the lock. Answers the committed table's size, or nothing when the table moved.
Result<std::optional<std::uint64_t>, AppError> commit_table(AppState& state, Attempt& attempt) {
  auto table = state.table.lock();
  if (!table) return Err{std::move(table.error())};
  if ((*table)->changes != attempt.noted_changes) return std::optional<std::uint64_t>{};
  (*table)->table.swap(attempt.table);
  ++(*table)->changes;
  return std::optional<std::uint64_t>{(*table)->table.entries().size()};
}

// Stores the result in place of the document's earlier one.
//
// The document may be closed at any moment; close_doc removes it from the
// documents and then removes its results. Holding the two locks together is
// not allowed, so the result goes in first and the document is looked up
// after: if close_doc took the document before that look-up, its removal of
// the results either already ran (the look-up fails and the run withdraws its
// own record) or runs later and removes the record itself. Either way no
// result of a closed document stays behind. The record withdrawn is visible for
// that instant only, under an id no one has been told.
// `record` is a node made before the table was committed, so that storing
// it allocates nothing.
Status<AppError> store_result(AppState& state, std::uint32_t doc_id, std::uint32_t result_id,
                              ResultMap::node_type record) {
  const StoredResult* mine = record.mapped().get();
  record.key() = result_id;
  {
    auto results = state.results.lock();
    if (!results) return Err{std::move(results.error())};
    std::erase_if(**results, [doc_id](const auto& entry) { return entry.second && entry.second->doc_id == doc_id; });
    (*results)->insert(std::move(record));
  }
  auto doc = get_document(state, doc_id);
  if (doc) return ok_unit;
  auto results = state.results.lock();
  if (!results) return Err{std::move(results.error())};
  if (const auto it = (*results)->find(result_id); it != (*results)->end() && it->second.get() == mine)
    (*results)->erase(it);
  return Err{std::move(doc.error())};
}

// The most the reply can take: every preview byte escaped at its longest,
// every listed line at its longest number, and the fixed fields.
std::size_t reply_room_needed(const std::string& preview, const engine::ResultStats& stats) {
  constexpr std::size_t kFixed = 1024;
  constexpr std::size_t kPerNumber = 21;
  return kFixed + 6 * preview.size() +
         kPerNumber * (stats.overflow_lines.size() + stats.irregular_lines.size() + stats.unrecognized_lines.size());
}

}  // namespace

bool out_of_step_fails_by_default() {
#if defined(VELISK_OUT_OF_STEP_FAILS)
  return true;
#else
  return false;
#endif
}

RunPasses engine_passes() { return {pass::run_text_pass, pass::run_json_pass, pass::run_indexed_json_pass}; }

void write_anonymize_response(std::string& out, const AnonymizeResponse& response) {
  json::ObjectWriter obj(out);
  json::write_u64(obj.key("resultId"), response.result_id);
  json::write_u64(obj.key("docId"), response.doc_id);
  json::write_string(obj.key("preview"), response.preview);
  json::write_bool(obj.key("truncated"), response.truncated);
  json::write_u64(obj.key("size"), response.size);
  replies::write_result_stats(obj, response.stats);
  json::write_u64(obj.key("tableSize"), response.table_size);
  obj.end();
}

Result<AnonymizeResponse, AppError> run_anonymize_job(AppState& state, std::uint32_t id,
                                                      const config::AnonConfig& config,
                                                      engine::ProgressChannel& channel, const RunPasses& passes,
                                                      const engine::ProgressClock& clock) {
  // Looked up before the cancel flag is cleared: an unknown id leaves a cancel in place.
  auto doc = get_document(state, id);
  if (!doc) return Err{std::move(doc.error())};
  state.cancel.exchange(false);
  // One reporter for every attempt: a restart neither clears a cancel nor resends at once.
  engine::ProgressReporter reporter(state.cancel, channel, clock);

  // Summed over the attempts: each one's redone work counts.
  std::uint64_t chunks_redone = 0;
  std::uint64_t out_of_step_restarts = 0;
  for (int restarts = 0;; ++restarts) {
    auto attempt = run_once(state, **doc, id, config, passes, reporter);
    if (!attempt) return Err{std::move(attempt.error())};
    chunks_redone += attempt->chunks_redone;
    out_of_step_restarts += attempt->stats.out_of_step_restarts;
    // A document closed during the run: nothing is committed for it.
    if (auto still = get_document(state, id); !still) return Err{std::move(still.error())};
    // What the stored result needs is allocated before the commit: a run that
    // committed its table can no longer fail for want of memory.
    ResultMap record;
    record.emplace(0, std::make_shared<const StoredResult>(std::move(attempt->result)));
    std::string reply_room;
    reply_room.reserve(reply_room_needed(attempt->preview.preview, attempt->stats));
    auto committed = commit_table(state, *attempt);
    if (!committed) return Err{std::move(committed.error())};
    if (!*committed) {
      if (restarts == kMaxRunRestarts) return Err{AppError::other(std::string(kTableKeptChangingText))};
      continue;
    }

    AnonymizeResponse response;
    response.result_id = state.new_id();
    response.doc_id = id;
    response.size = record.begin()->second->output.size();
    response.preview = std::move(attempt->preview.preview);
    response.truncated = attempt->preview.truncated;
    response.stats = std::move(attempt->stats);
    response.stats.out_of_step_restarts = out_of_step_restarts;
    response.table_size = **committed;
    response.chunks_redone = chunks_redone;
    response.reply_room = std::move(reply_room);
    auto stored = store_result(state, id, response.result_id, record.extract(record.begin()));
    if (!stored) return Err{std::move(stored.error())};
    return response;
  }
}

void anonymize(CommandContext& ctx, const platform::Call& call, Reply& reply) {
  Args args(call);
  auto id = args.u32("id");
  if (!id) return reply.reject_text(id.error().text);
  auto config = args.convert<config::AnonConfig>("config", config::anon_config_from_value);
  if (!config) return reply.reject_text(config.error().text);
  auto channel = args.channel("onProgress", ctx.desktop.shell());
  if (!channel) return reply.reject_text(channel.error().text);

  PageProgress progress(*channel);
  auto response = run_anonymize_job(*ctx.state, *id, *config, progress);
  // What the run freed goes back before the reply, so that the program is
  // back to its size when the page hears of the end.
  return_run_memory();
  if (!response) return reply.fail(response.error());
  std::string out = std::move(response->reply_room);
  write_anonymize_response(out, *response);
  reply.ok(std::move(out));
}

}  // namespace velisk::commands
