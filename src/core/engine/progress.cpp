/*
 * Paces a run's progress messages and answers its cancel checks. Both calls read the cancel flag
 * before anything else and share the time of the last event, so an alive message sent from inside
 * a long unit also holds back the next ordinary report.
 */
#include "core/engine/progress.h"

namespace velisk::engine {
namespace {

class SteadyClock final : public ProgressClock {
 public:
  MonotonicTime now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const ProgressClock& steady_progress_clock() {
  static const SteadyClock clock;
  return clock;
}

ProgressReporter::ProgressReporter(const std::atomic<bool>& cancel_flag, ProgressChannel& channel,
                                   const ProgressClock& clock)
    : cancel_flag_(cancel_flag), last_event_(clock.now() - std::chrono::seconds(1)), channel_(channel), clock_(clock) {}

bool ProgressReporter::paced_out(MonotonicTime now) const {
  // A clock that reads earlier than the last event counts as no time elapsed.
  const auto elapsed = now > last_event_ ? now - last_event_ : MonotonicTime::duration::zero();
  return elapsed < kProgressPacing;
}

void ProgressReporter::send(ProgressEvent event) {
  channel_.send(event);
  // Read after the send, so time spent in the channel does not use up the interval.
  last_event_ = clock_.now();
}

bool ProgressReporter::report(std::uint64_t done, std::uint64_t total) {
  if (cancel_flag_.load(std::memory_order_relaxed)) return false;
  // Kept even when pacing holds the message back, so check_long_unit re-sends the newest counts.
  current_ = {done, total};
  reported_ = true;
  if (done != total && paced_out(clock_.now())) return true;
  send(current_);
  return true;
}

bool ProgressReporter::check_long_unit(std::uint64_t bytes_done) {
  if (cancel_flag_.load(std::memory_order_relaxed)) return false;
  // The subtraction below is unsigned: a smaller offset would wrap to a huge distance.
  if (bytes_done < long_unit_mark_) long_unit_mark_ = bytes_done;
  if (bytes_done - long_unit_mark_ < kLongUnitBytes) return true;
  long_unit_mark_ = bytes_done;
  if (reported_ && !paced_out(clock_.now())) send(current_);
  return true;
}

}  // namespace velisk::engine
