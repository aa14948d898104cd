#include "app/run_threads.h"

#include <chrono>
#include <new>
#include <system_error>

namespace velisk {
namespace {

thread_local bool t_on_run_thread = false;

void run_here(std::size_t count, const std::function<void(std::size_t)>& task, const std::function<void()>& waiting) {
  for (std::size_t k = 0; k < count; ++k) {
    task(k);
    waiting();
  }
}

}  // namespace

// Lives on its caller's stack for the length of run().
struct RunThreads::Batch {
  Batch(const std::function<void(std::size_t)>& t, std::size_t n, std::size_t w) : task(&t), count(n), width(w) {}

  const std::function<void(std::size_t)>* task;
  std::size_t count;
  std::size_t width;
  std::size_t next = 0;        // the next task to hand out
  std::size_t running = 0;     // tasks handed out and not yet returned
  std::exception_ptr failure;  // the first exception of a task or of `waiting`
  std::condition_variable done;
  Batch* later = nullptr;

  bool open() const { return !failure && next < count && running < width; }
  bool finished() const { return running == 0 && (failure || next == count); }
};

RunThreads::~RunThreads() {
  for (auto& t : threads_) t.request_stop();
  start_.notify_all();
  threads_.clear();
}

RunThreads& RunThreads::shared() {
  static RunThreads* const pool = new RunThreads;
  return *pool;
}

std::size_t RunThreads::started() {
  const std::lock_guard lock(mutex_);
  return threads_.size();
}

bool RunThreads::grow(std::size_t width) {
  try {
    if (threads_.capacity() < width) threads_.reserve(width);
    chore_done_.reserve(width);
    in_task_.reserve(width);
    while (threads_.size() < width) {
      // A thread started now has no chore of the past to run.
      chore_done_.push_back(chore_round_);
      in_task_.push_back(false);
      const std::size_t index = threads_.size();
      try {
        threads_.emplace_back([this, index](std::stop_token stop) { work(index, stop); });
      } catch (...) {
        chore_done_.pop_back();
        in_task_.pop_back();
        throw;
      }
    }
  } catch (const std::system_error&) {
    // Short of threads or memory: the batch makes do with those there are.
  } catch (const std::bad_alloc&) {
  }
  return !threads_.empty();
}

RunThreads::Batch* RunThreads::open_batch() const {
  for (Batch* b = first_; b != nullptr; b = b->later)
    if (b->open()) return b;
  return nullptr;
}

void RunThreads::unlink(Batch* batch) {
  for (Batch** at = &first_; *at != nullptr; at = &(*at)->later)
    if (*at == batch) {
      *at = batch->later;
      return;
    }
}

void RunThreads::do_chore(std::size_t index, std::unique_lock<std::mutex>& lock) {
  if (chore_done_[index] == chore_round_) return;
  chore_done_[index] = chore_round_;
  const std::uint64_t round = chore_round_;
  // Copied: a newer call may replace them while this thread runs them.
  std::function<void()> chore = chore_;
  lock.unlock();
  if (chore) chore();
  lock.lock();
  if (round != chore_round_ || --chores_left_ != 0) return;
  std::function<void()> after = std::move(after_);
  after_ = nullptr;
  lock.unlock();
  if (after) after();
  lock.lock();
  if (round == chore_round_) chore_finished_ = round;
  chore_ran_.notify_all();
}

bool RunThreads::chore_waits_only_on_tasks() const {
  std::size_t in_tasks = 0;
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    if (chore_done_[i] == chore_round_) continue;
    if (!in_task_[i]) return false;
    ++in_tasks;
  }
  return in_tasks > 0;
}

void RunThreads::each_thread(std::function<void()> chore, std::function<void()> after) {
  std::unique_lock lock(mutex_);
  if (t_on_run_thread || threads_.empty()) {
    lock.unlock();
    if (chore) chore();
    if (after) after();
    return;
  }
  lock.unlock();
  if (chore) chore();
  lock.lock();
  ++chore_round_;
  chores_left_ = threads_.size();
  chore_ = std::move(chore);
  after_ = std::move(after);
  const std::uint64_t round = chore_round_;
  start_.notify_all();
  // Threads that are idle answer at once: wait for them, or for the last
  // chore and what comes after it.
  chore_ran_.wait(lock,
                  [&] { return round != chore_round_ || chore_finished_ == round || chore_waits_only_on_tasks(); });
}

void RunThreads::work(std::size_t index, std::stop_token stop) {
  t_on_run_thread = true;
  std::unique_lock lock(mutex_);
  for (;;) {
    Batch* batch = nullptr;
    if (!start_.wait(lock, stop,
                     [&] { return chore_done_[index] != chore_round_ || (batch = open_batch()) != nullptr; }))
      return;
    if (chore_done_[index] != chore_round_) {
      do_chore(index, lock);
      // The caller waits for the idle threads alone: one more has answered.
      chore_ran_.notify_all();
      continue;
    }
    const std::size_t k = batch->next++;
    ++batch->running;
    in_task_[index] = true;
    lock.unlock();
    std::exception_ptr failed;
    try {
      (*batch->task)(k);
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    in_task_[index] = false;
    --batch->running;
    if (failed && !batch->failure) batch->failure = std::move(failed);
    if (batch->finished()) batch->done.notify_all();
    // A batch that was at its width has room again: a thread that waits may
    // take it while this one goes on with an older batch.
    else if (batch->open() && batch->running + 1 == batch->width)
      start_.notify_one();
  }
}

void RunThreads::run(std::size_t width, std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void()>& waiting) {
  if (count == 0) return;
  std::unique_lock lock(mutex_);
  if (width <= 1 || t_on_run_thread || !grow(width)) {
    lock.unlock();
    return run_here(count, task, waiting);
  }
  Batch batch(task, count, width);
  Batch** end = &first_;
  while (*end != nullptr) end = &(*end)->later;
  *end = &batch;
  start_.notify_all();
  // The caller only waits, so that the pass reports at its pace however long
  // a task is; once something failed it waits for the tasks in flight alone.
  bool reporting = true;
  while (!batch.done.wait_for(lock, std::chrono::milliseconds(20), [&] { return batch.finished(); })) {
    if (!reporting || batch.failure) continue;
    lock.unlock();
    std::exception_ptr failed;
    try {
      waiting();
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    if (failed) {
      reporting = false;
      if (!batch.failure) batch.failure = std::move(failed);
    }
  }
  unlink(&batch);
  lock.unlock();
  if (batch.failure) std::rethrow_exception(batch.failure);
  waiting();
}

}  // namespace velisk
