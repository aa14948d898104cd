/*
 * Runs commands through the dispatcher and looks at the replies that reach the shell. Asynchronous
 * jobs answer through work posted to RecordingShell, which the test's own thread runs in
 * drain_until; synchronous commands have answered by the time dispatch returns, so those tests
 * read `sent` at once. Three small jobs, given to the dispatcher beside the real command table,
 * throw, take the table lock or stay silent. The tests share no state: each builds its own
 * AppState.
 */
#include "app/dispatcher.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "commands/command_table.h"

namespace velisk {
namespace {

// A shell whose main thread is the test's thread; posted work runs in drain().
class RecordingShell : public platform::Shell {
 public:
  struct Sent {
    std::uint64_t id;
    bool ok;
    std::string json;
  };
  // May be called from a worker thread, so the queue is guarded. The inner block releases the
  // mutex before the notify, which lets the woken thread take it without waiting.
  void post(std::function<void()> fn) override {
    {
      std::lock_guard g(m_);
      posted_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_; }
  // `sent` has no lock of its own. It relies on replies being made on the test's thread, either
  // directly or from work run by drain_until.
  void reply(std::uint64_t id, bool ok, const std::string& json) override { sent.push_back({id, ok, json}); }
  void channel_message(std::uint64_t, const std::string&) override {}
  void emit(std::string_view, const std::string&) override {}

  // Runs posted work until `n` replies have arrived.
  void drain_until(std::size_t n) {
    // The count is tested first, so nothing is waited for when enough replies are already there.
    // There is no time limit: ask only for a number of replies that will be reached.
    while (sent.size() < n) {
      std::function<void()> fn;
      {
        std::unique_lock l(m_);
        // The predicate covers work posted before the wait began as well as wake-ups without
        // cause.
        cv_.wait(l, [&] { return !posted_.empty(); });
        fn = std::move(posted_.front());
        posted_.pop_front();
      }
      // Runs after the mutex is released, because the work may itself call post, which locks the
      // same mutex.
      fn();
    }
  }

  std::vector<Sent> sent;

 private:
  // Set when the shell is constructed, so the thread that builds the desktop counts as the main
  // one.
  std::thread::id main_ = std::this_thread::get_id();
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
};

class TestDesktop : public platform::Desktop {
 public:
  platform::Shell& shell() override { return shell_; }
  platform::Dialogs* dialogs() override { return nullptr; }
  platform::UrlOpener* url_opener() override { return nullptr; }
  platform::Updater* updater() override { return nullptr; }
  RecordingShell shell_;
};

// The exception leaves while `table` still holds the lock, which is what makes the lock unusable
// for later callers. Without the lock taken first, only the error reply would be tested.
void throwing_job(CommandContext& ctx, const platform::Call&, Reply& reply) {
  auto table = ctx.state->table.lock();
  if (!table) return reply.fail(table.error());
  throw std::runtime_error("boom");
}

// Shows the state of the table lock from outside: it answers `true` when the lock can be taken,
// and the lock's own error otherwise.
void table_job(CommandContext& ctx, const platform::Call&, Reply& reply) {
  auto table = ctx.state->table.lock();
  if (!table) return reply.fail(table.error());
  reply.ok("true");
}

// Returns without touching the reply, so an answer can only come from the code around the job.
void silent_job(CommandContext&, const platform::Call&, Reply&) {}

constexpr CommandSpec kTestCommands[] = {
    {"__throw", CommandMode::Async, throwing_job},
    {"__table", CommandMode::Async, table_job},
    {"__silent", CommandMode::Async, silent_job},
};

platform::Call call(std::uint64_t id, const char* cmd) {
  platform::Call c;
  c.id = id;
  c.cmd = cmd;
  return c;
}

TEST(DispatcherTest, AJobThatThrowsAnswersOtherAndBreaksTheLockItHeld) {
  TestDesktop desktop;
  auto state = std::make_shared<AppState>(Seed{});
  Dispatcher dispatcher(state, desktop, commands::command_table(), kTestCommands);

  ASSERT_TRUE(dispatcher.dispatch(call(1, "__throw")));
  desktop.shell_.drain_until(1);
  EXPECT_FALSE(desktop.shell_.sent[0].ok);
  EXPECT_EQ(desktop.shell_.sent[0].json, R"({"code":"other","detail":"tâche interrompue : boom"})");

  // The job itself is sound; it fails only because the job before it broke the lock, and the reply
  // passes on the lock's error.
  ASSERT_TRUE(dispatcher.dispatch(call(2, "__table")));
  desktop.shell_.drain_until(2);
  EXPECT_EQ(desktop.shell_.sent[1].json,
            R"({"code":"other","detail":"verrou inutilisable : une tâche a échoué en le tenant"})");

  // A synchronous command that meets the broken lock answers the same.
  ASSERT_TRUE(dispatcher.dispatch(call(3, "table_info")));
  // No drain is needed here, since table_info is synchronous. Its reply is compared with the
  // previous one so that both kinds of command give the same text.
  ASSERT_EQ(desktop.shell_.sent.size(), 3u);
  EXPECT_EQ(desktop.shell_.sent[2].json, desktop.shell_.sent[1].json);
  // Locks that no failing job held still work.
  EXPECT_TRUE(state->documents.lock().ok());
}

TEST(DispatcherTest, AJobThatEndsWithoutAnswerStillGetsOneReply) {
  TestDesktop desktop;
  Dispatcher dispatcher(std::make_shared<AppState>(Seed{}), desktop, commands::command_table(), kTestCommands);
  ASSERT_TRUE(dispatcher.dispatch(call(5, "__silent")));
  desktop.shell_.drain_until(1);
  EXPECT_EQ(desktop.shell_.sent[0].id, 5u);
  EXPECT_FALSE(desktop.shell_.sent[0].ok);
}

TEST(DispatcherTest, SynchronousCommandsReplyBeforeDispatchReturns) {
  TestDesktop desktop;
  auto state = std::make_shared<AppState>(Seed{});
  Dispatcher dispatcher(state, desktop, commands::command_table());
  ASSERT_TRUE(dispatcher.dispatch(call(1, "cancel")));
  ASSERT_EQ(desktop.shell_.sent.size(), 1u);
  EXPECT_EQ(desktop.shell_.sent[0].json, "null");
  // The command's effect is a flag in the shared state; its reply is just `null`.
  EXPECT_TRUE(state->cancel.load());
  // Names are matched with their case, and an unknown name is reported by a false return.
  EXPECT_FALSE(dispatcher.dispatch(call(2, "Cancel")));
  EXPECT_FALSE(dispatcher.dispatch(call(3, "__throw_x")));
}

TEST(DispatcherTest, ARestoringRepliesItsTextAsOneJsonResultToAShellThatTakesWholeReplies) {
  TestDesktop desktop;
  Dispatcher dispatcher(std::make_shared<AppState>(Seed{}), desktop, commands::command_table());
  platform::Call c = call(4, "reidentify_text");
  // The text mixes a quote, a backslash, a line break, an accented letter and a control character,
  // to go through each kind of JSON escaping.
  c.args = {{"text", "a \"b\"\\\nCLIENT_1 \u00e9\x01"}};
  ASSERT_TRUE(dispatcher.dispatch(std::move(c)));
  desktop.shell_.drain_until(1);
  ASSERT_TRUE(desktop.shell_.sent[0].ok);
  EXPECT_EQ(desktop.shell_.sent[0].id, 4u);
  EXPECT_EQ(desktop.shell_.sent[0].json, R"({"restoredId":1,"text":"a \"b\"\\\nCLIENT_1 )"
                                         "\u00e9"
                                         R"(\u0001","replaced":0,"unknown":[],"near":[],"ambiguous":[]})");
}

TEST(DispatcherTest, TableResetDrawsANewSeedAndCountsTheChange) {
  TestDesktop desktop;
  auto state = std::make_shared<AppState>(Seed{});
  Dispatcher dispatcher(state, desktop, commands::command_table());
  {
    // The braces release the lock before the dispatch: table_reset runs on this same thread and
    // needs the table too.
    auto t = state->table.lock();
    (*t)->table.append_entry({"mac", "02:00:00:00:00:01", "AA:BB:CC:DD:EE:FF"});
  }
  ASSERT_TRUE(dispatcher.dispatch(call(1, "table_reset")));
  EXPECT_EQ(desktop.shell_.sent.at(0).json, R"({"count":0,"groups":[],"ignored":0})");
  auto t = state->table.lock();
  EXPECT_TRUE((*t)->table.entries().empty());
  EXPECT_NE((*t)->table.seed(), Seed{});
  // Only the reset is counted; the entry appended directly to the table above left the counter
  // alone.
  EXPECT_EQ((*t)->changes, 1u);
}

TEST(AppStateTest, DocumentsAndResultsDrawIdsFromOneCounterStartingAtOne) {
  AppState state(Seed{});
  EXPECT_EQ(state.new_id(), 1u);  // first document
  EXPECT_EQ(state.new_id(), 2u);  // its result
  EXPECT_EQ(state.new_id(), 3u);  // next document
}

}  // namespace
}  // namespace velisk
