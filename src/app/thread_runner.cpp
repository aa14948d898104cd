#include "app/thread_runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace velisk {

void ThreadRunner::run(std::size_t count, const std::function<void(std::size_t)>& task,
                       const std::function<void()>& waiting) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable done;
  std::size_t running = std::min(threads_, count);
  const auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) task(k);
    std::lock_guard lock(mutex);
    if (--running == 0) done.notify_one();
  };
  std::vector<std::jthread> threads;
  threads.reserve(running);
  for (std::size_t t = 0, n = running; t < n; ++t) threads.emplace_back(work);
  std::unique_lock lock(mutex);
  while (!done.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; })) {
    lock.unlock();
    waiting();
    lock.lock();
  }
  lock.unlock();
  threads.clear();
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
