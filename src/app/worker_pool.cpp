/*
 * Runs submitted jobs on a fixed set of threads: submit appends to a queue under the mutex, and
 * idle workers take from its front, so jobs start in the order they came.
 */
#include "app/worker_pool.h"

#include <algorithm>

namespace velisk {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this](std::stop_token stop) { work(stop); });
}

WorkerPool::~WorkerPool() {
  for (auto& t : threads_) t.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins
}

std::size_t WorkerPool::default_size() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard g(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock l(mutex_);
      // Once stop is requested, this still returns true while jobs remain, so the queue is drained
      // before a worker ends.
      if (!ready_.wait(l, stop, [&] { return !queue_.empty(); })) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();  // jobs catch their own failures (see the dispatcher)
  }
}

}  // namespace velisk
