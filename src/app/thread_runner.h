#pragma once
// A run's tasks on threads of its own, kept for the run's batches of tasks:
// the worker pool runs the run itself, and a pool thread that waited for
// tasks queued behind it on the same pool could wait for ever.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/engine/task_runner.h"

namespace velisk {

class ThreadRunner final : public engine::TaskRunner {
 public:
  // `threads` threads (one at least), started with the first batch; they wait
  // for the next batch until the runner goes.
  explicit ThreadRunner(std::size_t threads);
  ~ThreadRunner() override;
  ThreadRunner(const ThreadRunner&) = delete;
  ThreadRunner& operator=(const ThreadRunner&) = delete;

  std::size_t threads() const override { return count_of_threads_; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting) override;

  // The machine's cores (or VELISK_RUN_THREADS when set), at least one.
  static std::size_t machine_threads();

 private:
  void work(std::stop_token stop);
  // Runs tasks of the current batch until none is left.
  void take_tasks(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable_any start_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;      // the next task to hand out
  std::size_t finished_ = 0;  // tasks returned
  std::size_t count_of_threads_;
  std::vector<std::jthread> threads_;
};

}  // namespace velisk
