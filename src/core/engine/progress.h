#pragma once
// Progress messages of a run and its cancel check, in one place the run's
// control calls at regular points (see pass/run_control.h).
//
// Units are the pass's own (records of a text, scalar values of a JSON
// document). `report` is called before unit 0, 2,000, 4,000… (see
// is_progress_point) and once at the end with done == total. The first call
// sends at once, later ones at most every 80 ms, the last one always; every
// call first reads the cancel flag and answers false, sending nothing, once
// it is set.
//
// One unit may be huge: a 1 GB text without a line break is a single record,
// and between two unit points nothing would be sent and cancel never seen.
// So the run also calls `check_long_unit` with the number of input bytes they
// have got through, as often as convenient (per record, per match, per
// chunk). It reads the cancel flag at every call; once per kLongUnitBytes of
// input it also re-sends the current done/total, paced like `report`, so the
// page sees the run alive. The clock is read only then, so calling it often
// costs a comparison and an atomic load.
//
// The core has no threads or platform code: the cancel flag is the
// application's atomic, the channel and the clock are small interfaces
// (tests inject a fake clock and a recording channel).
#include <atomic>
#include <chrono>
#include <cstdint>

namespace velisk::engine {

// A pass reports before every unit whose index is a multiple of this.
inline constexpr std::uint64_t kProgressEvery = 2000;
constexpr bool is_progress_point(std::uint64_t unit_index) { return unit_index % kProgressEvery == 0; }

// Inside long units, the alive message and the clock reading happen once per this many input bytes.
inline constexpr std::uint64_t kLongUnitBytes = std::uint64_t{1} << 20;
// At most one message per this interval, the last one excepted.
inline constexpr std::chrono::milliseconds kProgressPacing{80};

struct ProgressEvent {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool operator==(const ProgressEvent&) const = default;
};

using MonotonicTime = std::chrono::steady_clock::time_point;

class ProgressClock {
 public:
  virtual ~ProgressClock() = default;
  virtual MonotonicTime now() const = 0;
};
// std::chrono::steady_clock.
const ProgressClock& steady_progress_clock();

// The run's onProgress channel; the layer above writes the event for the
// page. Sending must not wait for the page, and a failed send is the
// channel's to ignore: the run goes on.
class ProgressChannel {
 public:
  virtual ~ProgressChannel() = default;
  virtual void send(ProgressEvent event) = 0;
};

class ProgressReporter {
 public:
  // The last event is put one second before now, so the first call sends.
  ProgressReporter(const std::atomic<bool>& cancel_flag, ProgressChannel& channel,
                   const ProgressClock& clock = steady_progress_clock());

  // True: go on. False: cancel was asked; the pass stops and the run answers cancelled.
  bool report(std::uint64_t done, std::uint64_t total);
  // `bytes_done`: input bytes handled so far in the run (the byte offset in
  // the document will do). A smaller value than the last starts counting again.
  bool check_long_unit(std::uint64_t bytes_done);
  // Whether cancel was asked; safe to read from any thread, unlike the calls above.
  bool cancel_asked() const { return cancel_flag_.load(std::memory_order_relaxed); }

 private:
  bool paced_out(MonotonicTime now) const;
  void send(ProgressEvent event);

  const std::atomic<bool>& cancel_flag_;
  MonotonicTime last_event_;
  ProgressChannel& channel_;
  const ProgressClock& clock_;
  ProgressEvent current_{};  // the last done/total given to report
  bool reported_ = false;
  std::uint64_t long_unit_mark_ = 0;  // bytes_done at the last alive check
};

}  // namespace velisk::engine
