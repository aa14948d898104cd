#pragma once
// A task runner on the process's run threads that cuts work into chunks of a
// few bytes and has no size below which one thread does it all, so that a
// small document makes many chunks and waves: what the thread differential
// tests and their fuzz target run on.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/thread_runner.h"
#include "core/engine/task_runner.h"

namespace velisk {

class FineRunner final : public engine::TaskRunner {
 public:
  FineRunner(std::size_t threads, std::uint64_t chunk_bytes) : threads_(threads), chunk_bytes_(chunk_bytes) {}
  std::size_t threads() const override { return threads_.threads(); }
  engine::TaskGrain grain() const override { return {chunk_bytes_, 0}; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting) override {
    threads_.run(count, task, waiting);
  }

 private:
  ThreadRunner threads_;
  std::uint64_t chunk_bytes_;
};

}  // namespace velisk
