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

}  // namespace
}  // namespace velisk::commands
