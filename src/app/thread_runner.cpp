#include "app/thread_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace velisk {

ThreadRunner::ThreadRunner(std::size_t threads) : count_of_threads_(std::max<std::size_t>(threads, 1)) {}

ThreadRunner::~ThreadRunner() {
  for (auto& t : threads_) t.request_stop();
  start_.notify_all();
  threads_.clear();
}

void ThreadRunner::take_tasks(std::unique_lock<std::mutex>& lock) {
  while (task_ != nullptr && next_ < count_) {
    const std::size_t k = next_++;
    const auto* task = task_;
    lock.unlock();
    (*task)(k);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void ThreadRunner::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (start_.wait(lock, stop, [this] { return task_ != nullptr && next_ < count_; })) take_tasks(lock);
}

void ThreadRunner::run(std::size_t count, const std::function<void(std::size_t)>& task,
                       const std::function<void()>& waiting) {
  if (count == 0) return;
  // Started on the first batch: most runs of small documents never ask for one.
  if (threads_.empty()) {
    threads_.reserve(count_of_threads_);
    for (std::size_t t = 0; t < count_of_threads_; ++t)
      threads_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
  std::unique_lock lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  finished_ = 0;
  start_.notify_all();
  // The caller only waits, so that the pass reports at its pace however long a task is.
  while (!done_.wait_for(lock, std::chrono::milliseconds(20), [this] { return finished_ == count_; })) {
    lock.unlock();
    waiting();
    lock.lock();
  }
  task_ = nullptr;
  lock.unlock();
  waiting();
}

std::size_t ThreadRunner::machine_threads() {
  // A set count, for measuring a run on fewer threads than the machine has.
  if (const char* set = std::getenv("VELISK_RUN_THREADS"))
    if (const long n = std::strtol(set, nullptr, 10); n > 0) return static_cast<std::size_t>(n);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace velisk
