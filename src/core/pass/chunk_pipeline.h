#pragma once
// A pass's work on several threads, in chunks of its units (records of a
// text, values or keys of a JSON document). Waves of chunks go through three
// steps: recorded on every thread, their tapes put to the table in order on
// one, written again on every thread with the table's answers; then appended
// in order. The steps of successive waves overlap: while one thread puts a
// wave to the table and another appends the output of an earlier one, the
// others record the next wave and write the one answered before.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/engine/free_text.h"
#include "core/engine/issuer.h"
#include "core/engine/progress.h"
#include "core/engine/task_runner.h"
#include "core/liveness.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/issue_tape.h"
#include "core/pass/pass.h"
#include "core/result.h"

namespace velisk::pass {

// Chunks per thread in a wave: enough to even out the threads' shares, few
// enough that the buffers of the waves in flight stay small and are reused
// warm from wave to wave: memory touched for the first time costs more here
// than the work done in it.
inline constexpr std::size_t kChunksPerThread = 2;

// A task among others: the flags only; the waiting thread reports.
class FlagLiveness final : public Liveness {
 public:
  FlagLiveness(const std::atomic<bool>& stop, const engine::ProgressReporter& reporter)
      : stop_(stop), reporter_(reporter) {}
  bool alive(std::uint64_t) override {
    return !stop_.load(std::memory_order_relaxed) && !reporter_.cancel_asked();
  }

 private:
  const std::atomic<bool>& stop_;
  const engine::ProgressReporter& reporter_;
};

// What every chunk of a wave leaves for the ordered steps; a pass's chunk
// work adds its own output to it.
struct ChunkTape {
  explicit ChunkTape(std::string_view document) : tape(document) {}
  IssueTape tape;
  engine::FreeTextLog log;  // what its units' searches claimed
  std::optional<PassError> error;
  bool out_of_step = false;
};

// The run's shared parts for its chunk steps.
struct ChunkRun {
  engine::TaskRunner& runner;
  MappingTable& table;
  const engine::ProgressReporter& reporter;
  std::atomic<bool>& stop;
  std::function<void()> waiting;  // reports the work done; a cancel sets `stop`

  bool stopped() const { return stop.load() || reporter.cancel_asked(); }
};

template <class Work>
using ChunkStep = std::function<void(std::size_t chunk, Work& work)>;

// Runs `record`, then (when set) `write` and `append`, over chunks 0 …
// `chunks` - 1 in waves (see above). `Work` is a ChunkTape, constructible
// from `document`. Fails with the first error of a chunk in order, or as
// cancelled; sets `out_of_step` (and stops) when an answer belied its guess
// or a write asked other questions than its recording.
template <class Work>
Status<PassError> run_chunk_pipeline(const ChunkRun& run, std::size_t chunks, std::string_view document,
                                     const ChunkStep<Work>& record, const ChunkStep<Work>& write,
                                     const std::function<void(Work&)>& append, bool& out_of_step) {
  const std::size_t wave = std::max<std::size_t>(1, run.runner.threads() * kChunksPerThread);
  const std::size_t waves = (chunks + wave - 1) / wave;
  // A wave's work lives from its recording to its appending: four waves at once.
  constexpr std::size_t kRing = 4;
  std::vector<std::vector<Work>> ring(kRing);
  for (auto& works : ring) {
    works.reserve(wave);
    for (std::size_t k = 0; k < wave; ++k) works.emplace_back(document);
  }
  const auto first_of = [&](std::size_t v) { return v * wave; };
  const auto size_of = [&](std::size_t v) { return std::min(chunks, first_of(v) + wave) - first_of(v); };
  const auto first_error = [&](const std::vector<Work>& work, std::size_t count) -> std::optional<PassError> {
    for (std::size_t k = 0; k < count; ++k)
      if (work[k].error) return work[k].error;
    if (run.stopped()) return PassError::cancelled();
    return std::nullopt;
  };
  const auto issue_wave = [&](std::vector<Work>& work, std::size_t count) {
    engine::TableIssuer live(run.table);
    FlagLiveness alive(run.stop, run.reporter);
    for (std::size_t k = 0; k < count; ++k)
      if (!work[k].tape.issue(live, &alive)) return false;
    return true;
  };
  std::atomic<bool> in_step{true};
  // Step s records wave s, puts wave s - 1 to the table, writes wave s - 2 and appends wave s - 3.
  const std::size_t steps = waves + (write ? 3 : 1);
  for (std::size_t step = 0; step < steps; ++step) {
    const bool records = step < waves;
    const bool issues = step >= 1 && step - 1 < waves;
    const bool writes = write && step >= 2 && step - 2 < waves;
    const bool appends = append && step >= 3 && step - 3 < waves;
    const std::size_t recorded = records ? size_of(step) : 0;
    const std::size_t written = writes ? size_of(step - 2) : 0;
    if (records)
      for (std::size_t k = 0; k < recorded; ++k) {
        Work& w = ring[step % kRing][k];
        w.tape.clear();
        w.error.reset();
        w.out_of_step = false;
      }
    // The table's step and the appending are tasks of their own: the
    // table's, on one thread alone, sets the pace of the run.
    const std::size_t ordered = appends ? 2 : 1;
    run.runner.run(
        ordered + recorded + written,
        [&](std::size_t t) {
          if (t == 0) {
            if (issues && !issue_wave(ring[(step - 1) % kRing], size_of(step - 1))) in_step = false;
          } else if (t < ordered) {
            for (std::size_t k = 0; k < size_of(step - 3); ++k) append(ring[(step - 3) % kRing][k]);
          } else if (t < ordered + recorded) {
            record(first_of(step) + t - ordered, ring[step % kRing][t - ordered]);
          } else {
            const std::size_t k = t - ordered - recorded;
            write(first_of(step - 2) + k, ring[(step - 2) % kRing][k]);
          }
        },
        run.waiting);
    if (records)
      if (auto error = first_error(ring[step % kRing], recorded)) return Err{std::move(*error)};
    if (writes) {
      if (auto error = first_error(ring[(step - 2) % kRing], written)) return Err{std::move(*error)};
      for (std::size_t k = 0; k < written; ++k)
        if (ring[(step - 2) % kRing][k].out_of_step) in_step = false;
    }
    if (run.stopped()) return Err{PassError::cancelled()};
    if (!in_step) {
      out_of_step = true;
      return ok_unit;
    }
  }
  return ok_unit;
}

}  // namespace velisk::pass
