#pragma once
// The one driver of a run's passes. It owns the chunks a phase's units are
// cut into, the issuer each chunk asks, and the run's control; a pass says
// only what one chunk of each phase does with its units.
//
// A run on one thread is the driver with one chunk: its work asks the table
// itself, on the caller's thread, which reports as it goes. A run on several
// threads has chunks of about kChunkBytes, and a phase that asks the table
// goes through waves of them in three steps: recorded on every thread, their
// tapes looked up in the table on every thread, then put to it in order on
// one, written again on every thread with the table's answers; then appended
// in order. The steps of successive waves
// overlap. When the table belies what a chunk's recording guessed, that
// chunk alone is done again against the table, in its place in the order.
//
// A failure of a task is the first in chunk order; an exception of a task
// on another thread reaches the caller through the runner, which hands out
// no task after it, as it would have left a run on one thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/engine/free_text.h"
#include "core/engine/issuer.h"
#include "core/engine/task_runner.h"
#include "core/liveness.h"
#include "core/mapping/mapping_table.h"
#include "core/pass/issue_tape.h"
#include "core/pass/pass.h"
#include "core/pass/run_control.h"
#include "core/result.h"
#include "core/run_tuning.h"

namespace velisk::pass {

// Units [first, end) of a phase: one task's share.
struct Chunk {
  std::size_t first = 0;
  std::size_t end = 0;
};

// What a chunk's work is handed.
struct ChunkCall {
  engine::Issuer& issuer;
  Liveness& live;  // asked inside long units
  UnitPace& pace;  // asked before each unit
  // False while recording: only the calls to the issuer matter, in the order
  // a rendering work makes them.
  bool render = true;
  // Recording: where the free-text searches note their claims; written
  // again: what they claimed; none: the searches run.
  engine::FreeTextLog* log = nullptr;
  // Set by a work whose own notes of an earlier phase (answers it kept) did
  // not match what it asked: the run is out of step.
  bool belied = false;
};

// What a chunk's work gets and gives: its index among the phase's chunks,
// its units, the call, and the parts it writes its output into.
template <class Parts>
using ChunkWork = std::function<Status<PassError>(std::size_t c, const Chunk& chunk, ChunkCall& call, Parts& parts)>;
// A chunk's parts appended to the run's, in chunk order.
template <class Parts>
using ChunkAppend = std::function<void(Parts& into, Parts& chunk_parts)>;
// A phase that reads and never asks the table.
using ReadWork = std::function<Status<PassError>(std::size_t c, const Chunk& chunk, Liveness& live, UnitPace& pace)>;

// The parts of a phase that only fills the table.
struct NoParts {
  void clear() {}
};

class Driver {
 public:
  // `document`: the text the run reads, which the tapes note texts of as views.
  Driver(engine::TaskRunner& runner, MappingTable& table, RunControl& control, std::string_view document);

  RunControl& control() { return control_; }
  MappingTable& table() { return table_; }
  // Faults in a large table's memory on the runner's threads (see page_toucher).
  std::function<void(void*, std::size_t)> page_toucher() { return engine::page_toucher(runner_); }
  engine::TaskRunner& runner() { return runner_; }
  // Whether the units are shared among the runner's threads: else one chunk
  // holds them all, and its work runs on the driver's thread.
  bool shares_units() const { return shared_; }

  // Units 0 … count - 1, unit i starting at byte start_of(i) of the
  // document: one chunk for a run on one thread.
  template <class StartOf>
  std::vector<Chunk> chunks(std::size_t count, const StartOf& start_of) const {
    if (count == 0) return {};
    if (!shared_) return {{0, count}};
    const std::uint64_t bytes = std::max<std::uint64_t>(1, runner_.grain().chunk_bytes);
    std::vector<Chunk> out;
    for (std::size_t first = 0; first < count;) {
      const std::uint64_t from = start_of(first);
      std::size_t end = first + 1;
      while (end < count && start_of(end) - from < bytes) ++end;
      out.push_back({first, end});
      first = end;
    }
    return out;
  }
  // How many bytes a share of the text's cut takes: the whole text on one thread.
  std::uint64_t cut_bytes() const {
    if (!shared_) return std::numeric_limits<std::uint64_t>::max();
    return std::max<std::uint64_t>(1, runner_.grain().chunk_bytes) * tuning::kCutShareChunks;
  }

  // task(0) … task(count - 1), on the runner's threads while the driver's
  // thread reports, or here one after the other.
  void tasks(std::size_t count, const std::function<void(std::size_t)>& task);

  // A phase that reads the document: each chunk's work, on its own thread.
  Status<PassError> read(const std::vector<Chunk>& chunks, const Phase& phase, const ReadWork& work);

  // A phase that asks the table: each chunk's work writes into its parts,
  // which are appended into `into` in order (one chunk writes into `into`).
  template <class Parts>
  Status<PassError> issue(const std::vector<Chunk>& chunks, const Phase& phase,
                          const std::type_identity_t<ChunkWork<Parts>>& work, Parts& into,
                          const std::type_identity_t<ChunkAppend<Parts>>& append);
  // A phase that only fills the table: once its calls are put to the table,
  // nothing of its chunks is written again.
  Status<PassError> fill(const std::vector<Chunk>& chunks, const Phase& phase, const ChunkWork<NoParts>& work);

  // Chunks done again because the table belied their recording.
  std::uint64_t chunks_redone() const { return redone_; }

 private:
  template <class Parts>
  struct Slot;
  template <class Parts>
  class Waves;

  // The first error among `errors` in order, else cancelled when the run stopped.
  Status<PassError> outcome(std::vector<std::optional<PassError>>& errors) const;

  engine::TaskRunner& runner_;
  MappingTable& table_;
  RunControl& control_;
  std::string_view document_;
  bool shared_ = false;  // the units are shared among the runner's threads
  std::uint64_t redone_ = 0;
};

// What a chunk keeps from its recording to its appending.
template <class Parts>
struct Driver::Slot {
  explicit Slot(std::string_view document) : tape(document) {}
  IssueTape tape;
  engine::FreeTextLog log;
  Parts parts;
  std::optional<PassError> error;
  bool redone = false;       // done again against the table: its parts are written
  bool out_of_step = false;  // written again, it asked what it had not recorded

  void reset() {
    tape.clear();
    log.clear();
    parts.clear();
    error.reset();
    redone = false;
    out_of_step = false;
  }
};

// The recorded run of one phase. Step s records wave s, puts wave s - 1 to
// the table, writes wave s - 2 again and appends wave s - 3: a wave's slots
// live from its recording to its appending, in a ring of kWavesInFlight.
template <class Parts>
class Driver::Waves {
 public:
  // `writes`: false when the table's answers are all the phase needs.
  Waves(Driver& d, const std::vector<Chunk>& chunks, const ChunkWork<Parts>& work, Parts& into,
        const ChunkAppend<Parts>& append, bool writes)
      : d_(d),
        chunks_(chunks),
        work_(work),
        into_(into),
        append_(append),
        writes_(writes),
        wave_(std::max<std::size_t>(1, d.runner_.threads() * tuning::kChunksPerThread)),
        waves_((chunks.size() + wave_ - 1) / wave_) {
    ring_.resize(tuning::kWavesInFlight);
    for (auto& slots : ring_)
      for (std::size_t k = 0; k < wave_; ++k) slots.emplace_back(d.document_);
  }

  Status<PassError> run() {
    for (std::size_t step = 0; step < waves_ + (writes_ ? 3 : 1); ++step) {
      run_step(step);
      // The chunks written in this step come before those recorded in it.
      if (auto failed = first_failure(step - 2); !failed) return failed;
      if (auto failed = first_failure(step); !failed) return failed;
      if (!d_.control_.go_on()) return Err{PassError::cancelled()};
    }
    // Without writing, a chunk done again in the last wave has not been looked at yet.
    return first_failure(waves_ - 1);
  }

 private:
  bool has(std::size_t wave) const { return wave < waves_; }  // a step before the first wraps to a huge index
  std::size_t first_of(std::size_t wave) const { return wave * wave_; }
  std::size_t size_of(std::size_t wave) const {
    return has(wave) ? std::min(chunks_.size(), first_of(wave) + wave_) - first_of(wave) : 0;
  }
  Slot<Parts>& slot(std::size_t wave, std::size_t k) { return ring_[wave % ring_.size()][k]; }

  void run_step(std::size_t step) {
    const std::size_t recorded = size_of(step);
    const std::size_t written = writes_ ? size_of(step - 2) : 0;
    for (std::size_t k = 0; k < recorded; ++k) slot(step, k).reset();
    look_up_wave(step - 1);
    // The table's step and the appending are tasks of their own: the
    // table's, on one thread alone, sets the pace of the run.
    d_.runner_.run(
        2 + recorded + written,
        [&](std::size_t t) {
          if (t == 0) return issue_wave(step - 1);
          if (t == 1) return append_wave(step - 3);
          if (t < 2 + recorded) return record(step, t - 2);
          write(step - 2, t - 2 - recorded);
        },
        [this] { (void)d_.control_.report(); });
  }

  Status<PassError> first_failure(std::size_t wave) {
    for (std::size_t k = 0; k < size_of(wave); ++k) {
      Slot<Parts>& s = slot(wave, k);
      if (s.error) return Err{std::move(*s.error)};
      if (s.out_of_step) return Err{PassError::out_of_step()};
    }
    return ok_unit;
  }

  // One chunk's work with `issuer`, its units handed to the control after
  // when `counts`.
  void work(std::size_t wave, std::size_t k, engine::Issuer& issuer, bool render, engine::FreeTextLog* log,
            bool counts = true) {
    Slot<Parts>& s = slot(wave, k);
    const std::size_t c = first_of(wave) + k;
    UnitPace pace(d_.control_, chunks_[c].first, false, counts);
    ChunkCall call{issuer, d_.control_.any_thread(), pace, render, log};
    if (auto done = work_(c, chunks_[c], call, s.parts); !done) s.error = std::move(done.error());
    pace.hand_over(chunks_[c].end);
    s.out_of_step = s.out_of_step || call.belied;
  }

  void record(std::size_t wave, std::size_t k) {
    Slot<Parts>& s = slot(wave, k);
    RecordingIssuer recorder(s.tape, d_.table_.seed());
    work(wave, k, recorder, false, &s.log);
    s.out_of_step = false;  // a recording is told nothing it could be belied by
  }

  // Before the table's step of a wave, while nothing writes to the table:
  // every chunk's values that the table holds are answered on its thread.
  void look_up_wave(std::size_t wave) {
    const std::size_t count = size_of(wave);
    if (count == 0 || !d_.control_.go_on()) return;
    d_.runner_.run(
        count,
        [&](std::size_t k) {
          Slot<Parts>& s = slot(wave, k);
          if (!s.error) s.tape.look_up(d_.table_);
        },
        [this] { (void)d_.control_.report(); });
  }

  void issue_wave(std::size_t wave) {
    engine::TableIssuer table(d_.table_);
    for (std::size_t k = 0; k < size_of(wave); ++k) {
      Slot<Parts>& s = slot(wave, k);
      if (s.error || !d_.control_.go_on()) return;
      const IssueTape::Outcome issued = s.tape.issue(table, d_.control_.any_thread());
      if (issued == IssueTape::Outcome::Stopped) return;
      if (issued == IssueTape::Outcome::Issued) continue;
      // The table answered otherwise than the recording guessed: the calls
      // up to that answer are those the chunk makes against the table, and
      // asking them again changes nothing, so the chunk is done again here.
      // It stands for its writing: without one, its units were counted once recorded.
      s.parts.clear();
      work(wave, k, table, true, nullptr, writes_);
      s.redone = true;
      ++d_.redone_;
    }
  }

  void write(std::size_t wave, std::size_t k) {
    Slot<Parts>& s = slot(wave, k);
    if (s.redone || s.error) return;
    s.parts.clear();
    ReplayingIssuer replay(s.tape);
    work(wave, k, replay, true, &s.log);
    s.out_of_step = s.out_of_step || !replay.in_step();
  }

  void append_wave(std::size_t wave) {
    if (!append_) return;
    for (std::size_t k = 0; k < size_of(wave); ++k) {
      append_(into_, slot(wave, k).parts);
      slot(wave, k).parts.clear();
    }
  }

  Driver& d_;
  const std::vector<Chunk>& chunks_;
  const ChunkWork<Parts>& work_;
  Parts& into_;
  const ChunkAppend<Parts>& append_;
  const bool writes_;
  const std::size_t wave_;
  const std::size_t waves_;
  std::vector<std::vector<Slot<Parts>>> ring_;
};

template <class Parts>
Status<PassError> Driver::issue(const std::vector<Chunk>& chunks, const Phase& phase,
                                const std::type_identity_t<ChunkWork<Parts>>& work, Parts& into,
                                const std::type_identity_t<ChunkAppend<Parts>>& append) {
  control_.begin(phase, chunks.size() > 1 ? 2 : 1);
  if (chunks.size() > 1) return Waves<Parts>(*this, chunks, work, into, append, true).run();
  for (const Chunk& chunk : chunks) {
    engine::TableIssuer table(table_);
    UnitPace pace(control_, chunk.first, true);
    ChunkCall call{table, control_.driver_thread(), pace, true, nullptr};
    if (auto done = work(0, chunk, call, into); !done) return done;
    pace.hand_over(chunk.end);
  }
  if (!control_.go_on()) return Err{PassError::cancelled()};
  return ok_unit;
}

}  // namespace velisk::pass
