#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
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

// A run out of step fails where the engine is tested; in the program a user
// gets it is done again on one thread, and its statistics say so, in the
// reply to the page too.
TEST(AnonymizeRedo, CountsWhatTheRunDidAgain) {
  struct Case {
    std::vector<std::int64_t> answers;
    bool out_of_step_fails;
    std::uint64_t chunks_redone;
    std::uint64_t out_of_step_restarts;
  };
  const Case cases[] = {
      {{0}, true, 0, 0},
      {{3}, true, 3, 0},
      {{3}, false, 3, 0},
      {{-1, 0}, false, 0, 1},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<AppState>(Seed{});
    ASSERT_TRUE(load_document(*state, "a.csv", "a,b\n", text::TextEncoding::utf8, 4, 0));
    Script script;
    script.answers = c.answers;
    g_script = &script;
    NullChannel channel;
    RunPasses passes{scripted_pass, scripted_pass};
    passes.out_of_step_fails = c.out_of_step_fails;
    auto done = run_anonymize_job(*state, 1, config::AnonConfig{}, channel, passes);
    g_script = nullptr;
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(done->chunks_redone, c.chunks_redone);
    EXPECT_EQ(done->stats.out_of_step_restarts, c.out_of_step_restarts);
    ASSERT_EQ(script.next, c.answers.size());
    std::string reply;
    write_anonymize_response(reply, *done);
    EXPECT_EQ(reply.find("\"outOfStepRestarts\":1") != std::string::npos, c.out_of_step_restarts == 1) << reply;
    EXPECT_EQ(reply.find("outOfStepRestarts") != std::string::npos, c.out_of_step_restarts != 0) << reply;
    // The restart after a run out of step is on one thread.
    if (c.out_of_step_restarts) {
      EXPECT_EQ(script.threads.back(), 1u);
    }
  }
}

TEST(AnonymizeRedo, ARunOutOfStepFailsWhereTheEngineIsTested) {
  EXPECT_TRUE(out_of_step_fails_by_default());
  auto state = std::make_shared<AppState>(Seed{});
  ASSERT_TRUE(load_document(*state, "a.csv", "a,b\n", text::TextEncoding::utf8, 4, 0));
  Script script;
  script.answers = {-1, 0};
  g_script = &script;
  NullChannel channel;
  auto done = run_anonymize_job(*state, 1, config::AnonConfig{}, channel, {scripted_pass, scripted_pass});
  g_script = nullptr;
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), kOutOfStepText);
  EXPECT_EQ(script.next, 1u);
  // Nothing was committed.
  auto table = state->table.lock();
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)->changes, 0u);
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
