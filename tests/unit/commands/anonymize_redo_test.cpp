#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/document.h"
#include "commands/anonymize_command.h"

namespace velisk::commands {
namespace {

class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent) override {}
};

// What the fake pass answers, call by call: out of step, or an output with
// that many chunks redone. It notes each call's runner threads.
struct Script {
  std::vector<std::int64_t> answers;  // -1: out of step
  std::size_t next = 0;
  std::vector<std::size_t> threads;
};
Script* g_script = nullptr;

pass::PassResult scripted_pass(std::string_view text, const config::AnonConfig&, MappingTable&,
                               engine::ProgressReporter&, const search::AutomatonLimits&, engine::TaskRunner& runner) {
  g_script->threads.push_back(runner.threads());
  const std::int64_t answer = g_script->answers.at(g_script->next++);
  if (answer < 0) return Err{pass::PassError::out_of_step()};
  return pass::PassOutput{std::string(text), {}, std::nullopt, {}, static_cast<std::uint64_t>(answer)};
}

TEST(AnonymizeRedo, CountsWhatTheRunDidAgain) {
  struct Case {
    std::vector<std::int64_t> answers;
    std::uint64_t chunks_redone;
    std::uint64_t one_thread_restarts;
  };
  const Case cases[] = {
      {{0}, 0, 0},
      {{3}, 3, 0},
      {{-1, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<AppState>(Seed{});
    ASSERT_TRUE(load_document(*state, "a.csv", "a,b\n", text::TextEncoding::utf8, 4, 0));
    Script script;
    script.answers = c.answers;
    g_script = &script;
    NullChannel channel;
    auto done = run_anonymize_job(*state, 1, config::AnonConfig{}, channel, {scripted_pass, scripted_pass});
    g_script = nullptr;
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(done->chunks_redone, c.chunks_redone);
    EXPECT_EQ(done->one_thread_restarts, c.one_thread_restarts);
    ASSERT_EQ(script.next, c.answers.size());
    // The restart after a run out of step is on one thread.
    if (c.one_thread_restarts) {
      EXPECT_EQ(script.threads.back(), 1u);
    }
  }
}

// What the fake indexed pass saw of the index it was handed.
struct IndexSeen {
  std::size_t calls = 0;
  long holders = 0;  // of the index, the pass's own reference included
};
IndexSeen* g_seen = nullptr;

pass::PassResult seeing_indexed_pass(std::string_view text, std::shared_ptr<const json::JsonValueIndex> index,
                                     const config::AnonConfig&, MappingTable&, engine::ProgressReporter&,
                                     const search::AutomatonLimits&, engine::TaskRunner&) {
  ++g_seen->calls;
  g_seen->holders = index.use_count();
  return pass::PassOutput{std::string(text), {}, std::nullopt, {}, 0};
}

// The first run on a JSON document is handed the index kept at its opening,
// and is its only holder, so that it can free it before it builds its output;
// a later run scans the text again, and a listing of the fields still works.
TEST(AnonymizeRedo, TheFirstRunTakesTheKeptIndex) {
  auto state = std::make_shared<AppState>(Seed{});
  ASSERT_TRUE(load_document(*state, "a.json", R"([{"a": "x"}])", text::TextEncoding::utf8, 12, 0));
  auto doc = get_document(*state, 1);
  ASSERT_TRUE(doc);
  ASSERT_NE((*doc)->json_index.get(), nullptr);
  IndexSeen seen;
  g_seen = &seen;
  NullChannel channel;
  for (int run = 0; run < 2; ++run) {
    Script script;
    script.answers = {0};
    g_script = &script;
    auto done = run_anonymize_job(*state, 1, config::AnonConfig{}, channel,
                                  {scripted_pass, scripted_pass, seeing_indexed_pass});
    g_script = nullptr;
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(script.next, run == 0 ? 0u : 1u) << run;
    EXPECT_EQ((*doc)->json_index.get(), nullptr) << run;
  }
  g_seen = nullptr;
  EXPECT_EQ(seen.calls, 1u);
  EXPECT_EQ(seen.holders, 1);
}

}  // namespace
}  // namespace velisk::commands
