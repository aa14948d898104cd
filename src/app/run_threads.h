#pragma once
// The threads that runs and restorings share their tasks among: one pool for
// the process, started with the first batch that needs threads and kept until
// the process ends. A new set of threads for each run would leave each set
// its own malloc arena, and those arenas keep memory that later runs, on
// other threads, never reuse.
//
// Several callers may hand in batches at once (two runs on the worker pool,
// a restoring beside a run): each batch gets at most its width of threads,
// and the threads take tasks from the oldest batch with room first.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace velisk {

class RunThreads {
 public:
  RunThreads() = default;
  // Stops and joins the threads; no batch may be running.
  ~RunThreads();
  RunThreads(const RunThreads&) = delete;
  RunThreads& operator=(const RunThreads&) = delete;

  // The process's pool. It is never destroyed: a batch still running when
  // the process exits keeps its threads and its lock.
  static RunThreads& shared();

  // engine::TaskRunner::run on at most `width` of the pool's threads, which
  // grows to `width` threads if it has fewer. A batch of width one, a batch
  // handed in by one of the pool's own threads (a task that cuts its work
  // again: waiting there for the pool could wait for ever), or a pool that
  // could start no thread runs the tasks on the caller's thread, in order.
  void run(std::size_t width, std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting);

  // The threads started so far.
  std::size_t started();

 private:
  struct Batch;
  void work(std::stop_token stop);
  // Starts threads up to `width` (those that the system refuses are done
  // without); false when the pool has none. Under mutex_.
  bool grow(std::size_t width);
  // The oldest batch with a task to hand out and room for one more thread. Under mutex_.
  Batch* open_batch() const;
  void unlink(Batch* batch);

  std::mutex mutex_;
  std::condition_variable_any start_;
  Batch* first_ = nullptr;  // the batches running, oldest first; guarded by mutex_
  std::vector<std::jthread> threads_;
};

}  // namespace velisk
