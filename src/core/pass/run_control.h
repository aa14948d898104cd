#pragma once
// A run's control: whether it goes on (the application's cancel flag, or a
// stop of the run's own once a task failed) and how far it has got. Tasks on
// any thread ask it whether to go on and add the units they went through;
// the driver's thread alone reports to the page, so that `done` never steps
// back and there is one reporter for the whole run.
//
// The total is the run's units (records of a text, doubled with the global
// values; scalar values of a JSON document), the same for the whole run and
// whatever its threads. Until it is known nothing is reported, and a cancel
// is still heard.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/engine/progress.h"
#include "core/liveness.h"

namespace velisk::pass {

// How the units of a phase move the run's done.
struct Phase {
  std::uint64_t base = 0;    // done when the phase starts
  bool counts = true;        // false: done stays at base through the phase
  bool points = true;        // whether the phase reports every kProgressEvery units
  bool skips_first = false;  // its unit 0 is no progress point: the run reported just before it
  bool heeds_cancel = true;  // false: once decided, the phase runs to its end
};

class RunControl {
 public:
  explicit RunControl(engine::ProgressReporter& reporter);

  void set_total(std::uint64_t total);
  std::uint64_t total() const { return total_; }

  // Starts `phase`, whose units are each gone through `passes` times (once
  // on one thread; recorded and written again on several).
  void begin(const Phase& phase, std::uint32_t passes);
  const Phase& phase() const { return phase_; }

  // Any thread.
  bool go_on() const {
    return !stop_.load(std::memory_order_relaxed) && !(phase_.heeds_cancel && reporter_.cancel_asked());
  }
  void stop() { stop_.store(true, std::memory_order_relaxed); }
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }
  void add_units(std::uint64_t units) { units_.fetch_add(units, std::memory_order_relaxed); }

  // The driver's thread: sends where the run is (paced by the reporter).
  // False, and the run stopped, once a cancel is heard.
  bool report();
  // The last report, done == total; its answer does not matter.
  void finish();

  // Asked inside long units. `any_thread` reads the flags; `driver_thread`
  // also shows the page a long unit alive, as the reporter paces it.
  Liveness& any_thread() { return any_thread_; }
  Liveness& driver_thread() { return driver_thread_; }

 private:
  class AnyThread final : public Liveness {
   public:
    explicit AnyThread(const RunControl& c) : c_(c) {}
    bool alive(std::uint64_t) override { return c_.go_on(); }

   private:
    const RunControl& c_;
  };
  class DriverThread final : public Liveness {
   public:
    explicit DriverThread(RunControl& c) : c_(c) {}
    bool alive(std::uint64_t bytes_done) override;

   private:
    RunControl& c_;
  };

  engine::ProgressReporter& reporter_;
  std::uint64_t total_ = 0;
  bool started_ = false;  // the total is known
  Phase phase_{};
  std::uint32_t passes_ = 1;
  std::atomic<std::uint64_t> units_{0};  // of the current phase, each pass counted
  std::uint64_t last_done_ = 0;
  std::atomic<bool> stop_{false};
  AnyThread any_thread_{*this};
  DriverThread driver_thread_{*this};
};

// A task's way through its units: before each unit it asks whether to go on,
// and every kProgressEvery units it hands the units gone through to the
// control; on the driver's thread it reports there too.
class UnitPace {
 public:
  // `counts`: false for a chunk done again, whose units were counted already.
  UnitPace(RunControl& control, std::size_t first, bool reports, bool counts = true)
      : control_(control), counted_(first), reports_(reports), counts_(counts), points_(control.phase().points) {}
  UnitPace(const UnitPace&) = delete;
  UnitPace& operator=(const UnitPace&) = delete;
  ~UnitPace() = default;

  bool at(std::size_t unit) {
    if (!points_ || !engine::is_progress_point(unit)) return true;
    if (unit == 0 && control_.phase().skips_first) return control_.go_on();
    hand_over(unit);
    return reports_ ? control_.report() : control_.go_on();
  }
  // The units up to `end` are gone through.
  void hand_over(std::size_t end) {
    if (counts_ && end > counted_) control_.add_units(end - counted_);
    counted_ = end;
  }

 private:
  RunControl& control_;
  std::size_t counted_;
  const bool reports_;
  const bool counts_;
  const bool points_;
};

}  // namespace velisk::pass
