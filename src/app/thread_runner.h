#pragma once
// A run's task runner: its tasks on the process's run threads (app/run_threads.h),
// at most `threads` of them at once. Building one starts nothing; the pool
// starts its threads with the first batch that needs them.
#include <cstddef>
#include <functional>

#include "app/run_threads.h"
#include "core/engine/task_runner.h"

namespace velisk {

class ThreadRunner final : public engine::TaskRunner {
 public:
  // `threads` at once (one at least), on `pool`.
  explicit ThreadRunner(std::size_t threads, RunThreads& pool = RunThreads::shared());

  std::size_t threads() const override { return count_of_threads_; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting) override;

  // The machine's cores (or VELISK_RUN_THREADS when set), at least one.
  static std::size_t machine_threads();

 private:
  RunThreads& pool_;
  std::size_t count_of_threads_;
};

}  // namespace velisk
