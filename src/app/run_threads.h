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
#include <cstdint>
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

  // Runs `chore` on the caller's thread and once on each of the pool's
  // threads, between two tasks, then `after` once, on the thread that ran
  // the last chore: for caches that live as long as a thread (each thread
  // drops its own, then what they held is given back). Neither may throw.
  // The caller waits for the threads that are idle, never for a task: one
  // held up (a run paused, a long chunk) does its chore when it is done with
  // it. A newer call before every thread ran the older one's takes its
  // place. From one of the pool's own threads, or on a pool with no thread,
  // both run on the caller's alone.
  void each_thread(std::function<void()> chore, std::function<void()> after);

 private:
  struct Batch;
  void work(std::size_t index, std::stop_token stop);
  // Runs the chore on thread `index` if it has not run it yet; under mutex_,
  // which it leaves held again.
  void do_chore(std::size_t index, std::unique_lock<std::mutex>& lock);
  // Whether every thread either ran the chore or is in a task. Under mutex_.
  bool chore_waits_only_on_tasks() const;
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
  // Of each thread, by its index: the last chore round it ran, and whether
  // it is in a task. Guarded by mutex_.
  std::vector<std::uint64_t> chore_done_;
  std::vector<bool> in_task_;
  std::uint64_t chore_round_ = 0;
  std::uint64_t chore_finished_ = 0;  // the last round whose `after` ran
  std::size_t chores_left_ = 0;       // threads yet to run the chore of chore_round_
  std::function<void()> chore_;
  std::function<void()> after_;
  std::condition_variable chore_ran_;
};

}  // namespace velisk
