#include "commands/reidentify_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"

namespace velisk::commands {
namespace {

// A failed job becomes a text that no test expects, so the comparison reports it.
std::string restored(const std::shared_ptr<AppState>& state, const std::string& text) {
  auto r = reidentify_job(text, state);
  return r ? r->text : "(failed)";
}

// The index kept between restorings follows every change of the table: a
// counted change, entries added without one, a table replaced by another of
// the same size.
TEST(ReidentifyJob, KeptIndexFollowsTheTable) {
  auto state = std::make_shared<AppState>(Seed{});
  const std::string text = "CLIENT_1 CLIENT_2";
  // The lock ends with the lambda, before the next restoring starts.
  auto change = [&](auto&& edit, bool counted) {
    auto table = state->table.lock();
    ASSERT_TRUE(table);
    edit((*table)->table);
    if (counted) ++(*table)->changes;
  };
  EXPECT_EQ(restored(state, text), text);
  change([](MappingTable& t) { t.append_entry({"num:CLIENT_", "CLIENT_1", "Lyon"}); }, true);
  EXPECT_EQ(restored(state, text), "Lyon CLIENT_2");
  EXPECT_EQ(restored(state, text), "Lyon CLIENT_2");
  // The counter stays put while the table grows from one entry to two, so the counter alone cannot
  // show that the index is stale.
  change([](MappingTable& t) { t.append_entry({"num:CLIENT_", "CLIENT_2", "Nice"}); }, false);
  EXPECT_EQ(restored(state, text), "Lyon Nice");
  change(
      [](MappingTable& t) {
        t = MappingTable(Seed{});
        t.append_entry({"num:CLIENT_", "CLIENT_1", "Paris"});
        t.append_entry({"num:CLIENT_", "CLIENT_2", "Metz"});
      },
      true);
  EXPECT_EQ(restored(state, text), "Paris Metz");
}

// Restorings at once share one index and each gets the whole answer.
TEST(ReidentifyJob, RestoringsAtOnceAgree) {
  auto state = std::make_shared<AppState>(Seed{});
  std::string text, expected;
  {
    auto table = state->table.lock();
    ASSERT_TRUE(table);
    for (int i = 1; i <= 200; ++i) {
      (*table)->table.append_entry({"num:CLIENT_", "CLIENT_" + std::to_string(i), "V" + std::to_string(i)});
      text += "CLIENT_" + std::to_string(i) + " ";
      expected += "V" + std::to_string(i) + " ";
    }
    ++(*table)->changes;
  }
  // One slot per thread, sized before the threads start, so they write without a lock.
  std::vector<std::string> answers(6);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < answers.size(); ++k)
    threads.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round) answers[k] = restored(state, text);
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& a : answers) EXPECT_EQ(a, expected);
}

}  // namespace
}  // namespace velisk::commands
