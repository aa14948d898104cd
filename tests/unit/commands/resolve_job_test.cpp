#include "commands/resolve_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/result_lookup.h"

namespace velisk::commands {
namespace {

using engine::CellForm;
using engine::ResolutionState;
using S = ResolutionState;

// Set once by one thread, awaited by another. A wait that gives up is what a
// fault looks like: the test then fails instead of hanging.
class Flag {
 public:
  void set() {
    std::lock_guard g(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(1)) {
    std::unique_lock l(mutex_);
    return changed_.wait_for(l, limit, [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

class HoldAt final : public ResolveHold {
 public:
  HoldAt(ResolveStep step, std::function<void()> action) : step_(step), action_(std::move(action)) {}
  void at(ResolveStep step) override {
    if (step == step_) action_();
  }

 private:
  ResolveStep step_;
  std::function<void()> action_;
};

// "a;n/a\nbad\n": an unrecognised MAC cell on the first line, the second line irregular.
constexpr std::uint32_t kId = 7;
std::shared_ptr<AppState> state_with_result() {
  auto state = std::make_shared<AppState>(Seed{});
  StoredResult r;
  r.output = "a;n/a\nbad\n";
  r.irregular_spans = {{6, 10}};
  r.unrecognized_cells = {{CellForm::Plain, 0, "n/a", 2, 5, true}};
  r.irregular_state = S::Pending;
  r.unrecognized_state = S::Pending;
  (**state->results.lock())[kId] = std::make_shared<const StoredResult>(std::move(r));
  return state;
}

StoredResult stored(AppState& state) { return **find_result(state, kId); }

TEST(ResolveJobTest, TwoDecisionsInFlightBothStay) {
  auto state = state_with_result();
  Flag second_done;
  std::thread second;
  // The first decision, once it holds its copy, lets the second one run and
  // waits for it: the second must start from what the first stores.
  HoldAt hold(ResolveStep::Found, [&] {
    second = std::thread([&] {
      EXPECT_TRUE(run_resolve_job(*state, kId, ResolveQuestion::Unrecognized, true));
      second_done.set();
    });
    second_done.wait(std::chrono::milliseconds(300));
  });
  EXPECT_TRUE(run_resolve_job(*state, kId, ResolveQuestion::Irregular, true, &hold));
  second.join();
  const StoredResult r = stored(*state);
  EXPECT_EQ(r.irregular_state, S::Applied);
  EXPECT_EQ(r.unrecognized_state, S::Applied);
  EXPECT_EQ(r.resolved, "a;MAC_1\n");
}

TEST(ResolveJobTest, TheTableIsFreeWhileTheTextsAreBuilt) {
  auto state = state_with_result();
  bool table_answered = false;
  Flag answered;
  std::thread reader;
  HoldAt hold(ResolveStep::Building, [&] {
    reader = std::thread([&] {
      (void)state->table.lock();
      answered.set();
    });
    table_answered = answered.wait();
  });
  auto reply = run_resolve_job(*state, kId, ResolveQuestion::Unrecognized, true, &hold);
  reader.join();
  ASSERT_TRUE(reply);
  EXPECT_TRUE(table_answered);
  EXPECT_EQ(reply->preview, "a;MAC_1\n\u2588\u2588\u2588\u2588\u2588\n");
}

TEST(ResolveJobTest, AResultRemovedMeanwhileStaysRemoved) {
  auto state = state_with_result();
  HoldAt hold(ResolveStep::Found, [&] { (*state->results.lock())->erase(kId); });
  auto reply = run_resolve_job(*state, kId, ResolveQuestion::Irregular, true, &hold);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code(), ErrorCode::notFound);
  EXPECT_FALSE(find_result(*state, kId));
}

TEST(ResolveJobTest, TheChangeCounterMovesOnlyWithNewEntries) {
  struct Step {
    ResolveQuestion question;
    bool decision;
    std::uint64_t changes;  // the counter after the step
  };
  const Step steps[] = {
      {ResolveQuestion::Irregular, true, 0},
      {ResolveQuestion::Unrecognized, true, 1},
      {ResolveQuestion::Unrecognized, false, 1},
      // MAC_1 is issued already: nothing new.
      {ResolveQuestion::Unrecognized, true, 1},
  };
  auto state = state_with_result();
  for (const auto& s : steps) {
    ASSERT_TRUE(run_resolve_job(*state, kId, s.question, s.decision));
    EXPECT_EQ((*state->table.lock())->changes, s.changes);
  }
}

}  // namespace
}  // namespace velisk::commands
