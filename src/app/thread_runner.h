#pragma once
// A run's tasks on threads of their own, started for each batch: the worker
// pool runs the run itself, and a pool thread that waited for tasks queued
// behind it on the same pool could wait for ever.
#include <cstddef>

#include "core/engine/task_runner.h"

namespace velisk {

class ThreadRunner final : public engine::TaskRunner {
 public:
  explicit ThreadRunner(std::size_t threads) : threads_(threads < 1 ? 1 : threads) {}
  std::size_t threads() const override { return threads_; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting) override;

  // The machine's cores (or VELISK_RUN_THREADS when set), at least one.
  static std::size_t machine_threads();

 private:
  std::size_t threads_;
};

}  // namespace velisk
