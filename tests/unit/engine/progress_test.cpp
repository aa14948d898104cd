#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/replies/progress_json.h"
#include "core/engine/progress.h"

namespace velisk::engine {
namespace {

using std::chrono::milliseconds;

class FakeClock final : public ProgressClock {
 public:
  MonotonicTime now() const override { return t; }
  void advance(milliseconds d) { t += d; }
  MonotonicTime t = MonotonicTime{} + std::chrono::hours(1);
};

class RecordingChannel final : public ProgressChannel {
 public:
  void send(ProgressEvent event) override { sent.push_back(replies::progress_json(event)); }
  std::vector<std::string> sent;
};

struct Fixture {
  std::atomic<bool> cancel{false};
  FakeClock clock;
  RecordingChannel channel;
  ProgressReporter reporter{cancel, channel, clock};
};

TEST(ProgressTest, FirstCallSendsThenOneMessageEvery80MsAndAlwaysTheLast) {
  struct Step {
    int after_ms;  // clock advance before the call; negative: the clock goes back
    std::uint64_t done, total;
    const char* sent;  // nullptr: nothing sent
  };
  const Step steps[] = {
      {0, 0, 6000, R"({"done":0,"total":6000})"},
      {50, 2000, 6000, nullptr},
      {29, 2000, 6000, nullptr},
      {1, 4000, 6000, R"({"done":4000,"total":6000})"},
      {-500, 4000, 6000, nullptr},
      {10, 6000, 6000, R"({"done":6000,"total":6000})"},
      {0, 6000, 6000, R"({"done":6000,"total":6000})"},
  };
  Fixture f;
  for (const auto& s : steps) {
    f.clock.advance(milliseconds(s.after_ms));
    f.channel.sent.clear();
    EXPECT_TRUE(f.reporter.report(s.done, s.total));
    EXPECT_EQ(f.channel.sent, s.sent ? std::vector<std::string>{s.sent} : std::vector<std::string>{})
        << s.done << " after " << s.after_ms;
  }
}

TEST(ProgressTest, NothingToDoSendsTheOneFinalMessage) {
  Fixture f;
  EXPECT_TRUE(f.reporter.report(0, 0));
  EXPECT_EQ(f.channel.sent, std::vector<std::string>{R"({"done":0,"total":0})"});
}

TEST(ProgressTest, CancelStopsBeforeAnythingIsSent) {
  Fixture f;
  f.cancel = true;
  EXPECT_FALSE(f.reporter.report(0, 10));
  EXPECT_FALSE(f.reporter.report(10, 10));
  EXPECT_FALSE(f.reporter.check_long_unit(kLongUnitBytes));
  EXPECT_TRUE(f.channel.sent.empty());
  // The flag cleared, the first message still goes out at once.
  f.cancel = false;
  EXPECT_TRUE(f.reporter.report(0, 10));
  EXPECT_EQ(f.channel.sent.size(), 1u);
}

TEST(ProgressTest, UnitPointsEveryTwoThousand) {
  const std::pair<std::uint64_t, bool> cases[] = {{0, true}, {1, false}, {1999, false}, {2000, true}, {4001, false}};
  for (const auto& [index, point] : cases) EXPECT_EQ(is_progress_point(index), point) << index;
}

// One record of a gigabyte: the pass calls check_long_unit as it goes.
TEST(ProgressTest, ALongUnitShowsTheRunAliveAndSeesCancel) {
  struct Step {
    int after_ms;
    std::uint64_t bytes_done;
    bool cancel;
    bool go_on;
    bool sent;  // the current {"done":0,"total":1} again
  };
  constexpr std::uint64_t MiB = kLongUnitBytes;
  const Step steps[] = {
      {100, MiB / 2, false, true, false},       // not a check point yet
      {0, MiB, false, true, true},              // a MiB in, 100 ms since the last message
      {10, 2 * MiB, false, true, false},        // a check point, but paced
      {100, 2 * MiB + 10, false, true, false},  // paced by bytes
      {0, 3 * MiB, false, true, true},
      {0, 3 * MiB + 1, true, false, false},  // cancel is read at every call
  };
  Fixture f;
  ASSERT_TRUE(f.reporter.report(0, 1));
  for (const auto& s : steps) {
    f.clock.advance(milliseconds(s.after_ms));
    f.cancel = s.cancel;
    f.channel.sent.clear();
    EXPECT_EQ(f.reporter.check_long_unit(s.bytes_done), s.go_on) << s.bytes_done;
    EXPECT_EQ(f.channel.sent, s.sent ? std::vector<std::string>{R"({"done":0,"total":1})"} : std::vector<std::string>{})
        << s.bytes_done;
  }
}

TEST(ProgressTest, ALongUnitBeforeAnyReportSendsNothing) {
  Fixture f;
  EXPECT_TRUE(f.reporter.check_long_unit(5 * kLongUnitBytes));
  EXPECT_TRUE(f.channel.sent.empty());
}

}  // namespace
}  // namespace velisk::engine
