#include "app/run_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/thread_runner.h"

namespace velisk {
namespace {

// Polls until `ready` holds, a few seconds at most; false when it never did.
template <class F>
bool wait_until(F ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

const std::function<void()> kNoWaiting = [] {};

// The most tasks of one batch seen running at once.
struct Overlap {
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  void enter() {
    const int n = ++now;
    int seen = most.load();
    while (n > seen && !most.compare_exchange_weak(seen, n)) {
    }
  }
  void leave() { --now; }
};

TEST(RunThreads, EachTaskOnceAndNoMoreThanTheWidthAtOnce) {
  RunThreads pool;
  for (const std::size_t width : {2u, 3u, 5u}) {
    std::vector<std::atomic<int>> runs(500);
    Overlap overlap;
    pool.run(
        width, runs.size(),
        [&](std::size_t k) {
          overlap.enter();
          ++runs[k];
          std::this_thread::yield();
          overlap.leave();
        },
        kNoWaiting);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_LE(overlap.most.load(), static_cast<int>(width));
  }
  // The pool grew to the widest batch and kept its threads.
  EXPECT_EQ(pool.started(), 5u);
}

// A task that throws: that exception, on the caller's thread, once the task
// still running has returned, and the tasks not yet handed out are not.
TEST(RunThreads, TaskFailureIsRethrownOnTheCallerAfterTheTasksInFlight) {
  RunThreads pool;
  constexpr std::size_t kTasks = 10'000'000;
  std::atomic<bool> thrown{false};
  std::atomic<std::size_t> started{0}, returned{0};
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> task_on_caller{false};
  try {
    pool.run(
        2, kTasks,
        [&](std::size_t k) {
          ++started;
          if (std::this_thread::get_id() == caller) task_on_caller = true;
          if (k == 0) {
            thrown = true;
            throw std::runtime_error("task 0");
          }
          // The other thread's task is in flight when task 0 fails.
          EXPECT_TRUE(wait_until([&] { return thrown.load(); }));
          ++returned;
        },
        kNoWaiting);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "task 0");
  }
  EXPECT_FALSE(task_on_caller.load());
  EXPECT_EQ(returned.load() + 1, started.load());
  EXPECT_LT(started.load(), kTasks);
  // The pool still works after a failed batch.
  std::atomic<std::size_t> done{0};
  auto count = [&](std::size_t) { ++done; };
  pool.run(2, 100, count, kNoWaiting);
  EXPECT_EQ(done.load(), 100u);
}

// `waiting` that throws: its exception, after the tasks running have
// returned, and `waiting` is not called again.
TEST(RunThreads, WaitingFailureStopsTheBatch) {
  RunThreads pool;
  std::atomic<bool> thrown{false};
  std::atomic<int> running{0};
  int waits = 0;
  try {
    pool.run(
        3, 1000,
        [&](std::size_t) {
          ++running;
          EXPECT_TRUE(wait_until([&] { return thrown.load(); }));
          --running;
        },
        [&] {
          ++waits;
          thrown = true;
          throw std::logic_error("waiting");
        });
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "waiting");
  }
  EXPECT_EQ(running.load(), 0);
  EXPECT_EQ(waits, 1);
}

// One thread's runner, and the core's: a throw leaves at once, nothing after it runs.
TEST(RunThreads, OneThreadStopsAtTheFirstFailure) {
  RunThreads pool;
  ThreadRunner one(1, pool);
  for (engine::TaskRunner* runner : {static_cast<engine::TaskRunner*>(&one), &engine::sequential_runner()}) {
    std::vector<std::size_t> ran;
    EXPECT_THROW(runner->run(
                     10,
                     [&](std::size_t k) {
                       ran.push_back(k);
                       if (k == 3) throw std::runtime_error("task 3");
                     },
                     kNoWaiting),
                 std::runtime_error);
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
  }
  EXPECT_EQ(pool.started(), 0u);
}

// A task that hands a batch of its own to the pool gets it done on its own
// thread, where waiting for the pool's other threads could wait for ever.
TEST(RunThreads, BatchFromATaskRunsOnItsThread) {
  RunThreads pool;
  std::atomic<int> inner{0};
  std::atomic<int> elsewhere{0};
  pool.run(
      2, 8,
      [&](std::size_t) {
        const auto mine = std::this_thread::get_id();
        pool.run(
            2, 5,
            [&](std::size_t) {
              ++inner;
              if (std::this_thread::get_id() != mine) ++elsewhere;
            },
            kNoWaiting);
      },
      kNoWaiting);
  EXPECT_EQ(inner.load(), 40);
  EXPECT_EQ(elsewhere.load(), 0);
}

// Callers at once (two runs, a restoring beside a run) share the pool: each
// batch does all its tasks, keeps to its width, and a failure in one does not
// reach the others.
TEST(RunThreads, CallersAtOnceShareThePool) {
  RunThreads pool;
  constexpr int kCallers = 4;
  std::vector<std::thread> callers;
  std::vector<int> done(kCallers, 0), failed(kCallers, 0);
  std::vector<Overlap> overlap(kCallers);
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 20; ++round) {
        std::atomic<int> ran{0};
        try {
          pool.run(
              2 + c % 2, 200,
              [&](std::size_t k) {
                overlap[c].enter();
                ++ran;
                std::this_thread::yield();
                overlap[c].leave();
                if (c == 0 && k == 150) throw std::runtime_error("caller 0");
              },
              kNoWaiting);
          if (ran.load() == 200) ++done[c];
        } catch (const std::runtime_error&) {
          ++failed[c];
        }
      }
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(failed[0], 20);
  for (int c = 1; c < kCallers; ++c) {
    EXPECT_EQ(done[c], 20) << c;
    EXPECT_EQ(failed[c], 0) << c;
    EXPECT_LE(overlap[c].most.load(), 2 + c % 2) << c;
  }
  EXPECT_EQ(pool.started(), 3u);
}

// Every runner of the application uses the one pool: a second run starts no thread.
TEST(RunThreads, RunnersShareTheProcessPool) {
  auto run_on = [](std::size_t width) {
    ThreadRunner runner(width);
    std::atomic<int> ran{0};
    auto count = [&](std::size_t) { ++ran; };
    runner.run(50, count, kNoWaiting);
    EXPECT_EQ(ran.load(), 50);
  };
  run_on(3);
  const std::size_t after_first = RunThreads::shared().started();
  EXPECT_GE(after_first, 3u);
  run_on(3);
  run_on(2);
  EXPECT_EQ(RunThreads::shared().started(), after_first);
}

// What each_thread did: the threads that ran the chore, and how many of them
// had when `after` ran.
struct Chores {
  std::mutex mutex;
  std::set<std::thread::id> ran_on;
  int chores = 0;
  std::atomic<int> afters{0};
  std::atomic<int> chores_before_after{-1};

  std::function<void()> chore() {
    return [this] {
      const std::lock_guard lock(mutex);
      ran_on.insert(std::this_thread::get_id());
      ++chores;
    };
  }
  std::function<void()> after() {
    return [this] {
      {
        const std::lock_guard lock(mutex);
        chores_before_after = chores;
      }
      ++afters;
    };
  }
  int count() {
    const std::lock_guard lock(mutex);
    return chores;
  }
};

TEST(RunThreads, EachThreadRunsTheChoreOnceThenWhatComesAfterOnce) {
  RunThreads pool;
  auto yield = [](std::size_t) { std::this_thread::yield(); };
  pool.run(4, 40, yield, kNoWaiting);
  ASSERT_EQ(pool.started(), 4u);
  Chores c;
  pool.each_thread(c.chore(), c.after());
  // The pool's four threads were idle: all of them, and the caller, ran it.
  EXPECT_EQ(c.count(), 5);
  EXPECT_EQ(c.ran_on.size(), 5u);
  EXPECT_TRUE(c.ran_on.contains(std::this_thread::get_id()));
  EXPECT_EQ(c.afters.load(), 1);
  EXPECT_EQ(c.chores_before_after.load(), 5);
  // The pool still runs batches, and a second round runs on every thread again.
  std::atomic<int> ran{0};
  auto count = [&](std::size_t) { ++ran; };
  pool.run(4, 20, count, kNoWaiting);
  EXPECT_EQ(ran.load(), 20);
  Chores again;
  pool.each_thread(again.chore(), again.after());
  EXPECT_EQ(again.count(), 5);
  EXPECT_EQ(again.afters.load(), 1);
}

TEST(RunThreads, EachThreadDoesNotWaitForATaskHeldUp) {
  RunThreads pool;
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread run([&] {
    pool.run(
        2, 2,
        [&](std::size_t k) {
          if (k != 0) return;
          held = true;
          while (!release) std::this_thread::yield();
        },
        kNoWaiting);
  });
  ASSERT_TRUE(wait_until([&] { return held.load(); }));
  Chores c;
  // Returns while a thread is still in its task; what comes after waits for it.
  pool.each_thread(c.chore(), c.after());
  EXPECT_EQ(c.afters.load(), 0);
  release = true;
  run.join();
  ASSERT_TRUE(wait_until([&] { return c.afters.load() == 1; }));
  EXPECT_EQ(c.count(), 3);
  EXPECT_EQ(c.chores_before_after.load(), 3);
}

TEST(RunThreads, EachThreadOnAPoolWithoutThreadsRunsOnTheCaller) {
  RunThreads pool;
  Chores c;
  pool.each_thread(c.chore(), c.after());
  EXPECT_EQ(c.count(), 1);
  EXPECT_EQ(c.afters.load(), 1);
  EXPECT_EQ(pool.started(), 0u);
}

}  // namespace
}  // namespace velisk
