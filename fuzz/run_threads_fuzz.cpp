// A run and a restoring on a few threads, cut into chunks of a few bytes,
// against the same on one thread: the same answer (output, statistics,
// layout, or the same error), the same table after it, and the same restored
// text. Three bytes pick the settings and the cut, the rest is the document
// (JSON when it opens with `[` or `{`).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/thread_runner.h"
#include "core/config/settings.h"
#include "core/engine/progress.h"
#include "core/engine/task_runner.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/json_pass.h"
#include "core/pass/pass.h"
#include "core/pass/text_pass.h"
#include "core/reid/reidentify.h"
#include "core/reid/restore_index.h"
#include "fuzz_check.h"
#include "unit/pass/fine_runner.h"
#include "unit/pass/run_threads_input.h"

using namespace velisk;

namespace {

class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent) override {}
};

Seed fixed_seed() {
  Seed s;
  s.fill(3);
  return s;
}

std::vector<TableEntry> entries_of(const MappingTable& table) {
  std::vector<TableEntry> out;
  for (const TableEntryView e : table.entries()) out.push_back(e.to_entry());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const threads_input::Input input = threads_input::read_input(fuzz::as_text(data, size));
  const std::string_view text = input.document;
  const config::AnonConfig& config = input.config;
  const pass::PassFn run_pass = input.json ? pass::run_json_pass : pass::run_text_pass;
  FineRunner runner(input.threads, input.chunk_bytes);

  std::atomic<bool> cancel{false};
  NullChannel channel;
  engine::ProgressReporter one_reporter(cancel, channel), many_reporter(cancel, channel);
  MappingTable one(fixed_seed()), many(fixed_seed());
  const pass::PassResult a = run_pass(text, config, one, one_reporter, {}, engine::sequential_runner());
  const pass::PassResult b = run_pass(text, config, many, many_reporter, {}, runner);
  // Threads that found their records out of step give the run back to one thread.
  if (!b.ok() && b.error().kind == pass::PassError::Kind::OutOfStep) return 0;
  FUZZ_CHECK(a.ok() == b.ok());
  if (!a.ok()) {
    FUZZ_CHECK(a.error().kind == b.error().kind);
    FUZZ_CHECK(a.error().message == b.error().message);
    FUZZ_CHECK(a.error().position == b.error().position);
    return 0;
  }
  FUZZ_CHECK(a->output == b->output);
  FUZZ_CHECK(a->stats == b->stats);
  FUZZ_CHECK(a->split == b->split);
  FUZZ_CHECK(a->bounds == b->bounds);
  FUZZ_CHECK(entries_of(one) == entries_of(many));

  // Restoring the output, in pieces on the threads and with its index built there.
  const reid::ReidentifyResult expected = reid::reidentify(a->output, one.entries());
  const reid::RestoreIndex index = reid::RestoreIndex::build(one.entries(), runner);
  FUZZ_CHECK(reid::reidentify(a->output, one.entries(), index, runner) == expected);
  return 0;
}
