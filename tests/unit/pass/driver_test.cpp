// The driver's recorded run on its own, with a small pass of its making: one
// unit a line, a numbered value or an address asked of the issuer, written
// when the chunk renders. Each case puts one fault into one chunk (a
// failure, a replay that asks otherwise than its recording, a table that
// belies a guess, a cancel) and checks what the run gives and how far it got.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addresses/address_scan.h"
#include "core/pass/driver.h"
#include "unit/pass/threads_test_support.h"

namespace velisk::pass {
namespace {

using threads_test::entries_of;
using threads_test::FineRunner;
using threads_test::keep_mac_as_itself;
using threads_test::NullChannel;
using threads_test::test_seed;

// The address the table keeps as itself, where a recording guesses a new pseudonym.
constexpr std::string_view kKeptMac = "02:00:00:00:00:01";

// What one chunk of the run does otherwise than the others.
struct Fault {
  enum class What : std::uint8_t {
    None,
    FailsRecording,   // its work fails when it does not render
    FailsRendering,   // … when it renders
    AsksMore,         // rendering, it asks one value more than it recorded
    AsksLess,         // rendering, it leaves its last value unasked
    AsksOther,        // rendering, it asks another text for its last value
    Belied,           // rendering, its own notes did not match
    BeliedRecording,  // recording only, its own notes did not match
    Cancels,          // it raises the run's cancel flag
  };
  std::size_t chunk = 0;
  What what = What::None;
};

struct Parts {
  std::string text;
  void clear() { text.clear(); }
};

class DriverRun {
 public:
  // `units` lines; those at `kept` are the kept address, every seventh another address.
  explicit DriverRun(std::size_t units, const std::vector<std::size_t>& kept = {}) {
    for (std::size_t u = 0; u < units; ++u) {
      std::string unit = "v" + std::to_string(u % 13);
      if (u % 7 == 3) unit = "00:1A:2B:3C:4D:" + std::to_string(10 + u % 50);
      for (std::size_t k : kept)
        if (k == u) unit = std::string(kKeptMac);
      starts_.push_back(document_.size());
      document_ += unit + "\n";
    }
    for (std::size_t u = 0; u < units; ++u) {
      const std::size_t end = u + 1 < units ? starts_[u + 1] : document_.size();
      units_.push_back(std::string_view(document_).substr(starts_[u], end - 1 - starts_[u]));
    }
    keep_mac_as_itself(table_);
  }

  void add(Fault fault) { faults_.push_back(fault); }

  // The run through Driver::issue (or fill) on `runner`, every chunk one unit.
  Result<std::string, PassError> issue(engine::TaskRunner& runner, bool fill = false) {
    highest_recorded_.store(0);
    recorded_any_.store(false);
    RunControl control(reporter_);
    Driver driver(runner, table_, control, document_);
    const std::vector<Chunk> chunks = driver.chunks(starts_.size(), [this](std::size_t u) { return starts_[u]; });
    const ChunkWork<Parts> work = [this](std::size_t c, const Chunk& chunk, ChunkCall& call, Parts& parts) {
      return run_chunk(c, chunk, call, parts);
    };
    Parts into;
    Status<PassError> done = ok_unit;
    if (fill) {
      done = driver.fill(chunks, Phase{}, [&](std::size_t c, const Chunk& chunk, ChunkCall& call, NoParts&) {
        Parts ignored;
        return run_chunk(c, chunk, call, ignored);
      });
    } else {
      done = driver.issue<Parts>(chunks, Phase{}, work, into, [](Parts& all, Parts& chunk) { all.text += chunk.text; });
    }
    redone_ = driver.chunks_redone();
    if (!done) return Err{done.error()};
    return into.text;
  }

  const MappingTable& table() const { return table_; }
  std::uint64_t redone() const { return redone_; }
  // The highest chunk recorded, when the run recorded (one chunk renders at once).
  std::optional<std::size_t> highest_recorded() const {
    if (!recorded_any_.load()) return std::nullopt;
    return highest_recorded_.load();
  }

 private:
  const Fault* fault_of(std::size_t c) const {
    for (const Fault& f : faults_)
      if (f.chunk == c) return &f;
    return nullptr;
  }

  Status<PassError> run_chunk(std::size_t c, const Chunk& chunk, ChunkCall& call, Parts& parts) {
    if (!call.render) {
      recorded_any_.store(true);
      std::size_t seen = highest_recorded_.load();
      while (seen < c && !highest_recorded_.compare_exchange_weak(seen, c)) {
      }
    }
    const Fault* fault = fault_of(c);
    const Fault::What what = fault != nullptr ? fault->what : Fault::What::None;
    const bool renders_fault = call.render;
    for (std::size_t u = chunk.first; u < chunk.end; ++u) {
      if (!call.pace.at(u)) return Err{PassError::cancelled()};
      const std::string_view unit = units_[u];
      const bool last = u + 1 == chunk.end;
      if (unit.find(':') != std::string_view::npos) {
        const std::vector<AddressSpan> spans = scan_addresses(unit, true, false);
        std::string out;
        call.issuer.address(out, spans.at(0), unit);
        if (call.render) parts.text += out;
      } else if (!(last && renders_fault && what == Fault::What::AsksLess)) {
        const std::string_view asked = last && renders_fault && what == Fault::What::AsksOther ? "other" : unit;
        if (auto r = call.issuer.value(mode_, asked, false); call.render && r) parts.text += *r;
      }
      if (call.render) parts.text += '\n';
    }
    switch (what) {
      case Fault::What::FailsRecording:
        if (!call.render) return Err{PassError::other("chunk " + std::to_string(c))};
        break;
      case Fault::What::FailsRendering:
        if (call.render) return Err{PassError::other("chunk " + std::to_string(c))};
        break;
      case Fault::What::AsksMore:
        if (call.render) (void)call.issuer.value(mode_, "more", false);
        break;
      case Fault::What::Belied: call.belied = call.belied || call.render; break;
      case Fault::What::BeliedRecording: call.belied = call.belied || !call.render; break;
      case Fault::What::Cancels: cancel_.store(true); break;
      default: break;
    }
    return ok_unit;
  }

  std::string document_;
  std::vector<std::size_t> starts_;
  std::vector<std::string_view> units_;
  std::vector<Fault> faults_;
  const config::Mode mode_ = config::ModeNumbering{"N_", 1};
  MappingTable table_{test_seed()};
  std::atomic<bool> cancel_{false};
  NullChannel channel_;
  engine::ProgressReporter reporter_{cancel_, channel_};
  std::atomic<std::size_t> highest_recorded_{0};
  std::atomic<bool> recorded_any_{false};
  std::uint64_t redone_ = 0;
};

// 2 threads make waves of 4 chunks: 40 units are 10 waves, the ring of waves in flight turned twice.
constexpr std::size_t kUnits = 40;
constexpr std::size_t kWave = 4;

TEST(Driver, RecordedWavesWriteAndFillWhatOneChunkDoes) {
  struct Case {
    const char* name;
    std::vector<std::size_t> kept;  // chunks the table belies
    bool fill;
  };
  const std::vector<Case> cases = {
      {"plain", {}, false},
      {"belied in the first and the last wave", {1, 38}, false},
      {"fill", {}, true},
      {"fill belied in the first and the last wave", {1, 38}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun one(kUnits, c.kept), many(kUnits, c.kept);
    FineRunner runner(2, 1);
    const auto a = one.issue(engine::sequential_runner(), c.fill);
    const auto b = many.issue(runner, c.fill);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*a, *b);
    if (!c.fill && !c.kept.empty()) {
      EXPECT_NE(a->find(kKeptMac), std::string::npos);
    }
    EXPECT_EQ(entries_of(one.table()), entries_of(many.table()));
    EXPECT_EQ(one.redone(), 0u);
    EXPECT_EQ(many.redone(), c.kept.size());
  }
}

TEST(Driver, AReplayThatAsksOtherwiseThanItsRecordingIsOutOfStep) {
  using What = Fault::What;
  for (What what : {What::AsksMore, What::AsksLess, What::AsksOther, What::Belied}) {
    // In the first wave, in one the ring reuses, and in the last.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{18}, kUnits - 1}) {
      SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(what) << " in chunk " << chunk);
      DriverRun run(kUnits);
      run.add({chunk, what});
      FineRunner runner(2, 1);
      const auto done = run.issue(runner);
      ASSERT_FALSE(done.ok());
      EXPECT_EQ(done.error().kind, PassError::Kind::OutOfStep);
    }
  }
  // What a recording reads of earlier notes is checked where it is written
  // again, with the table's answers: a recording alone is not out of step.
  DriverRun run(kUnits);
  run.add({5, What::BeliedRecording});
  FineRunner runner(2, 1);
  EXPECT_TRUE(run.issue(runner).ok());
}

TEST(Driver, AFailureOfAnyStepIsTheRunsAndTheFirstInChunkOrderWins) {
  using What = Fault::What;
  struct Case {
    std::vector<Fault> faults;
    std::size_t expected;  // the chunk whose failure the run gives
  };
  // Wave w is recorded at step w and written at step w + 2: chunks 1 and 9
  // fail in the same step, the one written before the one recorded.
  const std::vector<Case> cases = {
      {{{1, What::FailsRendering}}, 1},
      {{{kUnits - 1, What::FailsRendering}}, kUnits - 1},
      {{{17, What::FailsRecording}}, 17},
      {{{1, What::FailsRendering}, {9, What::FailsRecording}}, 1},
      {{{9, What::FailsRecording}, {1, What::FailsRendering}}, 1},
      {{{2, What::FailsRecording}, {5, What::FailsRendering}}, 2},
      {{{6, What::FailsRendering}, {7, What::FailsRendering}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "expected chunk " << c.expected);
    DriverRun run(kUnits);
    for (const Fault& f : c.faults) run.add(f);
    FineRunner runner(2, 1);
    const auto done = run.issue(runner);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().kind, PassError::Kind::Other);
    EXPECT_EQ(done.error().message, "chunk " + std::to_string(c.expected));
  }
}

TEST(Driver, AFailureOrACancelStopsTheRunAtTheStepThatSawIt) {
  using What = Fault::What;
  struct Case {
    Fault fault;
    std::size_t last_wave_recorded;
  };
  const std::vector<Case> cases = {
      {{9, What::FailsRecording}, 2},  // seen at its recording
      {{1, What::FailsRendering}, 2},  // written at step 2
      {{6, What::Cancels}, 1},         // heard after the step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "chunk " << c.fault.chunk);
    DriverRun run(kUnits);
    run.add(c.fault);
    FineRunner runner(2, 1);
    const auto done = run.issue(runner);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().kind, c.fault.what == What::Cancels ? PassError::Kind::Cancelled : PassError::Kind::Other);
    ASSERT_TRUE(run.highest_recorded().has_value());
    EXPECT_LT(*run.highest_recorded(), (c.last_wave_recorded + 1) * kWave);
  }
}

TEST(Driver, OneChunkGivesItsFailureOrACancelHeardAfterItsLastProgressPoint) {
  // One chunk is chunk 0, all of the units, asked of the table at once.
  for (Fault::What what : {Fault::What::FailsRendering, Fault::What::Cancels}) {
    for (bool fill : {false, true}) {
      DriverRun run(kUnits);
      run.add({0, what});
      const auto done = run.issue(engine::sequential_runner(), fill);
      ASSERT_FALSE(done.ok());
      EXPECT_FALSE(run.highest_recorded().has_value());
      if (what == Fault::What::Cancels)
        EXPECT_EQ(done.error().kind, PassError::Kind::Cancelled);
      else
        EXPECT_EQ(done.error().message, "chunk 0");
    }
  }
}

TEST(Driver, AFillLooksAtItsLastWaveOnceTheTableAnsweredIt) {
  // Filling writes nothing again: a chunk of the last wave that the table
  // belies is done again after its wave was looked at, and fails there.
  for (std::size_t chunk : {std::size_t{1}, kUnits - 1}) {
    SCOPED_TRACE(chunk);
    DriverRun run(kUnits, {chunk});
    run.add({chunk, Fault::What::FailsRendering});
    FineRunner runner(2, 1);
    const auto done = run.issue(runner, true);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message, "chunk " + std::to_string(chunk));
  }
}

TEST(Driver, AReadGivesTheFirstFailureInChunkOrderOrACancelHeardDuringIt) {
  const std::string document(64, 'x');
  for (bool cancels : {false, true}) {
    for (bool threads : {false, true}) {
      std::atomic<bool> cancel{false};
      NullChannel channel;
      engine::ProgressReporter reporter(cancel, channel);
      RunControl control(reporter);
      MappingTable table(test_seed());
      FineRunner runner(3, 1);
      engine::TaskRunner& on = threads ? static_cast<engine::TaskRunner&>(runner) : engine::sequential_runner();
      Driver driver(on, table, control, document);
      const std::vector<Chunk> chunks = driver.chunks(document.size(), [](std::size_t u) { return u; });
      EXPECT_EQ(chunks.size(), threads ? document.size() : 1u);
      const auto done = driver.read(chunks, Phase{}, [&](std::size_t, const Chunk& chunk, Liveness&, UnitPace&) {
        for (std::size_t u = chunk.first; u < chunk.end; ++u) {
          if (cancels && u == 30) cancel = true;
          if (!cancels && (u == 40 || u == 17)) return Status<PassError>(Err{PassError::other(std::to_string(u))});
        }
        return Status<PassError>(ok_unit);
      });
      ASSERT_FALSE(done.ok());
      if (cancels)
        EXPECT_EQ(done.error().kind, PassError::Kind::Cancelled);
      else
        EXPECT_EQ(done.error().message, "17");
    }
  }
}

}  // namespace
}  // namespace velisk::pass
