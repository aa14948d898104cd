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

using namespace velisk;

namespace {

class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent) override {}
};

config::Mode mode_of(std::uint8_t b) {
  switch (b % 8) {
    case 0: return config::ModeNumbering{"CLI_", 1};
    case 1: return config::ModeNumbering{"N_", 5};
    case 2: return config::ModeRandom{b & 8 ? config::Charset::letters : config::Charset::digits};
    case 3: return config::ModeFakeMac{};
    case 4: return config::ModeFakeIp{};
    case 5: return config::ModeMask{"*"};
    case 6: return config::ModeFixed{"X"};
    default: return config::ModeDelete{};
  }
}

config::AnonConfig settings_of(std::uint8_t options, std::uint8_t modes, bool json) {
  config::AnonConfig c;
  if (json) {
    c.json_rules = {{"[].nom", mode_of(modes)}, {"[].ip", mode_of(modes >> 3)}};
  } else {
    static const config::Separator kSeparators[] = {config::SepSemicolon{}, config::SepComma{}, config::SepTab{},
                                                    config::SepAuto{}};
    c.split = config::SplitConfig{kSeparators[(options >> 2) & 3], (options & 16) != 0, 0, (options & 32) != 0};
    c.columns = {{0, std::nullopt, mode_of(modes)}, {2, std::nullopt, mode_of(modes >> 3)}};
  }
  c.global_values = (options & 64) != 0;
  if (options & 128) {
    c.words = {{"Marie", "PRENOM"}};
    for (config::PatternKind kind :
         {config::PatternKind::email, config::PatternKind::phoneFr, config::PatternKind::iban, config::PatternKind::nir,
          config::PatternKind::mac, config::PatternKind::ip})
      c.patterns.push_back({kind, true, "", 1});
  }
  return c;
}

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
  std::string_view text = fuzz::as_text(data, size);
  const std::uint8_t options = fuzz::take_byte(text);
  const std::uint8_t modes = fuzz::take_byte(text);
  const std::uint8_t cut = fuzz::take_byte(text);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const bool json = first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
  const config::AnonConfig config = settings_of(options, modes, json);
  const pass::PassFn run_pass = json ? pass::run_json_pass : pass::run_text_pass;
  FineRunner runner(2 + options % 3, 1 + cut);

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
