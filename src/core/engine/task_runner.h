#pragma once
// How a pass runs independent tasks side by side. The core starts no thread:
// the application hands the pass a runner backed by its threads, and the
// core's own runner does the tasks one after the other on the caller's thread.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/run_tuning.h"

namespace velisk::engine {

// How finely a pass cuts a document for a runner of several threads: a task
// takes about `chunk_bytes` of records, and a text shorter than
// `threads_from_bytes` is done on one thread, where it is faster.
struct TaskGrain {
  std::uint64_t chunk_bytes = tuning::kChunkBytes;
  std::uint64_t threads_from_bytes = tuning::kThreadsFromBytes;
};

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // How many tasks may run at once.
  virtual std::size_t threads() const = 0;
  virtual TaskGrain grain() const { return {}; }
  // Runs task(0) … task(count - 1), each once, in any order and on any of its
  // threads, and returns when every one has returned. Meanwhile `waiting` is
  // called on the caller's thread every few tens of milliseconds (between
  // tasks, for a runner of one thread), so that it can report progress.
  //
  // A failure anywhere answers as it would on one thread: when a task, on
  // whichever thread, or `waiting` throws, the first exception is kept, no
  // task is handed out after it and `waiting` is not called again; run()
  // waits for the tasks already started to return, then rethrows that
  // exception on the caller's thread. Tasks never started stay undone, and
  // nothing of the batch runs once run() has left.
  virtual void run(std::size_t count, const std::function<void(std::size_t)>& task,
                   const std::function<void()>& waiting) = 0;
};

// Runs every task on the caller's thread, in order; an exception leaves at once.
TaskRunner& sequential_runner();

// Faults in [data, data + bytes) on the runner's threads, a few MiB a task:
// the system zeroes fresh memory page by page, and hundreds of MiB zeroed
// by the one thread that fills them later is much of its work. `waiting` as
// for run().
void touch_pages(TaskRunner& runner, void* data, std::size_t bytes, const std::function<void()>& waiting);

// What a one-thread step that fills large tables calls to have them faulted
// in on the runner's threads first; nothing for a runner of one thread, where
// touching ahead would only be the same work done earlier.
std::function<void(void* data, std::size_t bytes)> page_toucher(TaskRunner& runner);

}  // namespace velisk::engine
