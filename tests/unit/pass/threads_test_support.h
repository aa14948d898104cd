#pragma once
// What the tests that hold a pass on threads to the pass on one thread share:
// a fixed seed, a channel that keeps the last event, a runner cut fine, the
// settings drawn at random, a run with its own table, and the comparisons.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/engine/progress.h"
#include "core/engine/task_runner.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/pass.h"
#include "unit/pass/fine_runner.h"

namespace velisk::pass::threads_test {

using velisk::FineRunner;

inline Seed test_seed() {
  Seed s;
  s.fill(3);
  return s;
}

class NullChannel final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent event) override { last = event; }
  engine::ProgressEvent last;
};

// Every mode, `fixed` the text of the fixed one.
inline config::Mode random_mode(std::mt19937& rng, const std::string& fixed) {
  switch (rng() % 10) {
    case 0: return config::ModeNumbering{"CLI_", 1};
    case 1: return config::ModeNumbering{"N_", 5};
    case 2: return config::ModeRandom{rng() % 2 ? config::Charset::letters : config::Charset::digits};
    case 3: return config::ModeFakeMac{};
    case 4: return config::ModeFakeIp{};
    case 5: return config::ModeMask{"*"};
    case 6: return config::ModeFixed{fixed};
    case 7: return config::ModeClear{};
    case 8: return config::ModeDelete{};
    default: return config::ModeNumbering{"CLI_", 1};
  }
}

// The words, normalisation, global values and detections of random settings.
inline void random_free_text(std::mt19937& rng, config::AnonConfig& c) {
  c.normalize = rng() % 2 == 0;
  c.global_values = rng() % 2 == 0;
  if (rng() % 2 == 0) c.words = {{"Marie", "PRENOM"}, {"vit au", "habite"}};
  c.words_ignore_case = rng() % 2 == 0;
  for (config::PatternKind kind : {config::PatternKind::email, config::PatternKind::phoneFr, config::PatternKind::iban,
                                   config::PatternKind::nir, config::PatternKind::mac, config::PatternKind::ip})
    if (rng() % 3 == 0) c.patterns.push_back({kind, true, kind == config::PatternKind::email ? "MAIL_" : "", 1});
}

// One pass after another in one table, its progress kept.
template <PassFn kPass>
struct Runs {
  MappingTable table{test_seed()};
  std::atomic<bool> cancel{false};
  NullChannel channel;
  engine::ProgressReporter reporter{cancel, channel};

  PassResult pass(std::string_view text, const config::AnonConfig& config, engine::TaskRunner& runner) {
    return kPass(text, config, table, reporter, {}, runner);
  }
};

// The same answer: the same error, or the same output and statistics. True
// when both ran.
inline bool same_reply(const PassResult& one, const PassResult& many) {
  EXPECT_EQ(one.ok(), many.ok());
  if (one.ok() != many.ok()) return false;
  if (!one.ok()) {
    EXPECT_EQ(one.error().kind, many.error().kind);
    EXPECT_EQ(one.error().message, many.error().message);
    return false;
  }
  EXPECT_EQ(one->output, many->output);
  EXPECT_EQ(one->stats, many->stats);
  return true;
}

// A table whose pseudonym of 02:00:00:00:00:01 is that address itself.
inline void keep_mac_as_itself(MappingTable& table) {
  const MacBytes kept = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  table.mac_map().insert(kept, kept);
  table.mac_used().insert(kept);
}

inline std::vector<TableEntry> entries_of(const MappingTable& table) {
  std::vector<TableEntry> out;
  for (const TableEntryView e : table.entries()) out.push_back(e.to_entry());
  return out;
}

// `earlier` and `later` on one thread in both tables, `text` on one thread
// in `one` and on the runner's threads in `many`: `same` compares each pair
// of answers, and the tables hold the same entries after each, so that what
// they issue next is the same too (counters, used values).
template <PassFn kPass, class Same>
void expect_threads_agree(Runs<kPass>& one, Runs<kPass>& many, std::string_view earlier, std::string_view text,
                          std::string_view later, const config::AnonConfig& config, engine::TaskRunner& runner,
                          Same same) {
  (void)one.pass(earlier, config, engine::sequential_runner());
  (void)many.pass(earlier, config, engine::sequential_runner());
  same(one.pass(text, config, engine::sequential_runner()), many.pass(text, config, runner));
  EXPECT_EQ(entries_of(one.table), entries_of(many.table));
  same(one.pass(later, config, engine::sequential_runner()), many.pass(later, config, engine::sequential_runner()));
  EXPECT_EQ(entries_of(one.table), entries_of(many.table));
}

// In tables that keep 02:00:00:00:00:01 as itself, `text` (that address
// among others, found by the MAC detection of `config`) comes out as on one
// thread, where the threads guessed a new pseudonym for it: the chunks that
// hold it are done again against the table, and no other.
template <PassFn kPass>
void expect_belied_chunks_done_again(std::string_view text, const config::AnonConfig& config,
                                     std::uint64_t chunks_holding_it) {
  FineRunner runner(2, 32);
  Runs<kPass> one, many;
  keep_mac_as_itself(one.table);
  keep_mac_as_itself(many.table);
  const PassResult a = one.pass(text, config, engine::sequential_runner());
  const PassResult b = many.pass(text, config, runner);
  ASSERT_TRUE(same_reply(a, b));
  EXPECT_NE(a->output.find("02:00:00:00:00:01"), std::string::npos);
  EXPECT_EQ(entries_of(one.table), entries_of(many.table));
  EXPECT_EQ(a->chunks_redone, 0u);
  EXPECT_EQ(b->chunks_redone, chunks_holding_it);
}

// Keeps every event; its clock moves a second at each reading, so that every report is sent.
class EventLog final : public engine::ProgressChannel {
 public:
  void send(engine::ProgressEvent event) override { events.push_back(event); }
  std::vector<engine::ProgressEvent> events;
};
class SteppingClock final : public engine::ProgressClock {
 public:
  engine::MonotonicTime now() const override { return t += std::chrono::seconds(1); }
  mutable engine::MonotonicTime t = engine::MonotonicTime{} + std::chrono::hours(1);
};

// Every progress event of one run.
template <PassFn kPass>
std::vector<engine::ProgressEvent> progress_of(std::string_view text, const config::AnonConfig& config,
                                               engine::TaskRunner& runner) {
  MappingTable table{test_seed()};
  std::atomic<bool> cancel{false};
  EventLog log;
  SteppingClock clock;
  engine::ProgressReporter reporter{cancel, log, clock};
  EXPECT_TRUE(kPass(text, config, table, reporter, {}, runner).ok());
  return log.events;
}

// One total, `total`, from the first event to the last, which is the whole
// run, and a done that never steps back.
inline void expect_steady_progress(const std::vector<engine::ProgressEvent>& events, std::uint64_t total) {
  ASSERT_FALSE(events.empty());
  std::uint64_t done = 0;
  for (std::size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(events[k].total, total) << "event " << k;
    EXPECT_GE(events[k].done, done) << "event " << k;
    done = events[k].done;
  }
  EXPECT_EQ(events.back().done, total);
}

}  // namespace velisk::pass::threads_test
