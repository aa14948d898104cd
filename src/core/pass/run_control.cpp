#include "core/pass/run_control.h"

#include <algorithm>

namespace velisk::pass {

RunControl::RunControl(engine::ProgressReporter& reporter) : reporter_(reporter) {}

void RunControl::set_total(std::uint64_t total) {
  total_ = total;
  started_ = true;
}

void RunControl::begin(const Phase& phase, std::uint32_t passes) {
  phase_ = phase;
  passes_ = std::max<std::uint32_t>(1, passes);
  units_.store(0, std::memory_order_relaxed);
}

bool RunControl::report() {
  if (!go_on()) {
    stop();
    return false;
  }
  if (!started_) return true;
  const std::uint64_t counted = phase_.counts ? units_.load(std::memory_order_relaxed) / passes_ : 0;
  const std::uint64_t done = std::min(total_, std::max(last_done_, phase_.base + counted));
  last_done_ = done;
  // A phase that no longer heeds a cancel still shows where it is; the
  // reporter sends nothing once the flag is up.
  if (!reporter_.report(done, total_) && phase_.heeds_cancel) {
    stop();
    return false;
  }
  return true;
}

void RunControl::finish() {
  last_done_ = total_;
  (void)reporter_.report(total_, total_);
}

bool RunControl::DriverThread::alive(std::uint64_t bytes_done) {
  if (!c_.go_on()) return false;
  if (!c_.reporter_.check_long_unit(bytes_done) && c_.phase_.heeds_cancel) {
    c_.stop();
    return false;
  }
  return true;
}

}  // namespace velisk::pass
