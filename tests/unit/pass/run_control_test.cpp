// The run's control: done counts each unit once whatever the passes over it,
// never steps back and stays within the total; a cancel stops the run once
// heard, except in a phase that no longer heeds it; a task's pace hands over
// its units once.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/pass/run_control.h"
#include "unit/pass/threads_test_support.h"

namespace velisk::pass {
namespace {

using threads_test::EventLog;
using threads_test::SteppingClock;

struct Control {
  std::atomic<bool> cancel{false};
  EventLog log;
  SteppingClock clock;  // every report is sent
  engine::ProgressReporter reporter{cancel, log, clock};
  RunControl control{reporter};

  std::uint64_t last_done() const { return log.events.empty() ? ~std::uint64_t{0} : log.events.back().done; }
};

TEST(RunControl, DoneCountsEachUnitOnceAndNeverStepsBackNorPassesTheTotal) {
  Control c;
  c.control.set_total(100);
  c.control.begin(Phase{10}, 2);  // recorded and written again
  c.control.add_units(40);
  ASSERT_TRUE(c.control.report());
  EXPECT_EQ(c.last_done(), 30u);
  // A later phase that starts lower does not take done back.
  c.control.begin(Phase{20}, 1);
  c.control.add_units(5);
  ASSERT_TRUE(c.control.report());
  EXPECT_EQ(c.last_done(), 30u);
  c.control.add_units(500);
  ASSERT_TRUE(c.control.report());
  EXPECT_EQ(c.last_done(), 100u);
  EXPECT_EQ(c.log.events.back().total, 100u);
  // A phase that does not count stays at its base.
  Control d;
  d.control.set_total(100);
  d.control.begin(Phase{7, false}, 1);
  d.control.add_units(50);
  ASSERT_TRUE(d.control.report());
  EXPECT_EQ(d.last_done(), 7u);
  d.control.finish();
  EXPECT_EQ(d.last_done(), 100u);
}

TEST(RunControl, NothingIsSentBeforeTheTotalIsKnownButACancelIsHeard) {
  Control c;
  c.control.begin(Phase{}, 1);
  c.control.add_units(10);
  EXPECT_TRUE(c.control.report());
  EXPECT_TRUE(c.log.events.empty());
  c.cancel = true;
  EXPECT_FALSE(c.control.go_on());
  EXPECT_FALSE(c.control.report());
  EXPECT_TRUE(c.control.stopped());
  EXPECT_TRUE(c.log.events.empty());
}

TEST(RunControl, ACancelStopsTheRunOnceHeardOnEveryWayItIsAsked) {
  enum class Way { Report, DriverThread, AnyThread };
  for (Way way : {Way::Report, Way::DriverThread, Way::AnyThread}) {
    SCOPED_TRACE(static_cast<int>(way));
    Control c;
    c.control.set_total(10);
    c.control.begin(Phase{}, 1);
    ASSERT_TRUE(c.control.go_on());
    c.cancel = true;
    switch (way) {
      case Way::Report: EXPECT_FALSE(c.control.report()); break;
      case Way::DriverThread: EXPECT_FALSE(c.control.driver_thread().alive(0)); break;
      case Way::AnyThread: EXPECT_FALSE(c.control.any_thread().alive(0)); break;
    }
    // A report turns the cancel into the run's own stop, which holds once
    // the flag is down again; a unit's check only reads the flags.
    EXPECT_EQ(c.control.stopped(), way == Way::Report);
    c.cancel = false;
    EXPECT_EQ(c.control.go_on(), way != Way::Report);
  }
}

TEST(RunControl, APhaseThatNoLongerHeedsACancelRunsToItsEndButAStopHolds) {
  Control c;
  c.control.set_total(10);
  Phase phase;
  phase.heeds_cancel = false;
  c.control.begin(phase, 1);
  c.cancel = true;
  EXPECT_TRUE(c.control.go_on());
  EXPECT_TRUE(c.control.report());
  EXPECT_TRUE(c.control.driver_thread().alive(std::uint64_t{1} << 30));
  EXPECT_TRUE(c.control.any_thread().alive(0));
  EXPECT_FALSE(c.control.stopped());
  c.control.stop();
  EXPECT_FALSE(c.control.go_on());
  EXPECT_FALSE(c.control.any_thread().alive(0));
}

TEST(UnitPace, HandsOverEachUnitOnceAndAsksAtProgressPointsOnly) {
  Control c;
  c.control.set_total(10 * engine::kProgressEvery);
  c.control.begin(Phase{}, 1);
  {
    UnitPace pace(c.control, 0, true);
    for (std::size_t u = 0; u < 3 * engine::kProgressEvery; ++u) ASSERT_TRUE(pace.at(u));
    pace.hand_over(3 * engine::kProgressEvery + 5);
  }
  // Reported at units 0, 2,000 and 4,000: each what was handed over before it.
  ASSERT_EQ(c.log.events.size(), 3u);
  EXPECT_EQ(c.log.events[1].done, engine::kProgressEvery);
  EXPECT_EQ(c.log.events[2].done, 2 * engine::kProgressEvery);
  {
    // A chunk done again: its units were counted already.
    UnitPace again(c.control, 0, false, false);
    for (std::size_t u = 0; u < 3 * engine::kProgressEvery; ++u) ASSERT_TRUE(again.at(u));
    again.hand_over(3 * engine::kProgressEvery);
  }
  ASSERT_TRUE(c.control.report());
  EXPECT_EQ(c.last_done(), 3 * engine::kProgressEvery + 5);
  // Off the driver's thread a point sends nothing; a cancel is still heard there.
  const std::size_t sent = c.log.events.size();
  UnitPace other(c.control, 0, false);
  EXPECT_TRUE(other.at(engine::kProgressEvery));
  EXPECT_EQ(c.log.events.size(), sent);
  c.cancel = true;
  EXPECT_TRUE(other.at(engine::kProgressEvery + 1));
  EXPECT_FALSE(other.at(2 * engine::kProgressEvery));
}

TEST(UnitPace, APhaseThatReportedJustBeforeSkipsItsFirstPoint) {
  for (bool skips : {false, true}) {
    Control c;
    c.control.set_total(100);
    Phase phase;
    phase.skips_first = skips;
    c.control.begin(phase, 1);
    UnitPace pace(c.control, 0, true);
    EXPECT_TRUE(pace.at(0));
    EXPECT_EQ(c.log.events.size(), skips ? 0u : 1u);
    // Without points, nothing is sent at all.
    Phase quiet;
    quiet.points = false;
    c.control.begin(quiet, 1);
    UnitPace silent(c.control, 0, true);
    const std::size_t sent = c.log.events.size();
    EXPECT_TRUE(silent.at(0));
    EXPECT_EQ(c.log.events.size(), sent);
  }
}

}  // namespace
}  // namespace velisk::pass
