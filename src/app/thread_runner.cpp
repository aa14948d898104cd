#include "app/thread_runner.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace velisk {

ThreadRunner::ThreadRunner(std::size_t threads, RunThreads& pool)
    : pool_(pool), count_of_threads_(std::max<std::size_t>(threads, 1)) {}

void ThreadRunner::run(std::size_t count, const std::function<void(std::size_t)>& task,
                       const std::function<void()>& waiting) {
  pool_.run(count_of_threads_, count, task, waiting);
}

std::size_t ThreadRunner::machine_threads() {
  // A set count, for measuring a run on fewer threads than the machine has.
  if (const char* set = std::getenv("VELISK_RUN_THREADS"))
    if (const long n = std::strtol(set, nullptr, 10); n > 0) return static_cast<std::size_t>(n);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace velisk
