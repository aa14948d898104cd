#pragma once
// What the tests that hold a pass on threads to the pass on one thread share:
// a fixed seed, a channel that keeps the last event, a runner cut fine, the
// modes drawn at random and the table's entries as values.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/thread_runner.h"
#include "core/config/settings.h"
#include "core/engine/progress.h"
#include "core/engine/task_runner.h"
#include "core/mapping/mapping_table.h"

namespace velisk::pass::threads_test {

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

// Threads with chunks of a few records or values, and no size below which
// one thread does it all, so that a small document makes many chunks and waves.
class FineRunner final : public engine::TaskRunner {
 public:
  FineRunner(std::size_t threads, std::uint64_t chunk_bytes) : threads_(threads), chunk_bytes_(chunk_bytes) {}
  std::size_t threads() const override { return threads_.threads(); }
  engine::TaskGrain grain() const override { return {chunk_bytes_, 0}; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& waiting) override {
    threads_.run(count, task, waiting);
  }

 private:
  ThreadRunner threads_;
  std::uint64_t chunk_bytes_;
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

inline std::vector<TableEntry> entries_of(const MappingTable& table) {
  std::vector<TableEntry> out;
  for (const TableEntryView e : table.entries()) out.push_back(e.to_entry());
  return out;
}

}  // namespace velisk::pass::threads_test
