/*
 * Runs a phase's chunks and turns their failures into one result. Reading tasks leave their errors
 * in separate slots, and the first in chunk order is picked once the tasks have ended. Filling
 * goes through waves, or through the plain issuing path when there is at most one chunk.
 */
#include "core/pass/driver.h"

namespace velisk::pass {

Driver::Driver(engine::TaskRunner& runner, MappingTable& table, RunControl& control, std::string_view document)
    : runner_(runner),
      table_(table),
      control_(control),
      document_(document),
      shared_(runner.threads() > 1 && document.size() >= runner.grain().threads_from_bytes) {}

void Driver::tasks(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (!shared_) {
    for (std::size_t k = 0; k < count && control_.go_on(); ++k) task(k);
    return;
  }
  runner_.run(count, task, [this] { (void)control_.report(); });
}

// A recorded error wins over a cancellation, and is moved out of its slot.
Status<PassError> Driver::outcome(std::vector<std::optional<PassError>>& errors) const {
  for (std::optional<PassError>& error : errors)
    if (error) return Err{std::move(*error)};
  if (!control_.go_on()) return Err{PassError::cancelled()};
  return ok_unit;
}

Status<PassError> Driver::read(const std::vector<Chunk>& chunks, const Phase& phase, const ReadWork& work) {
  control_.begin(phase, 1);
  std::vector<std::optional<PassError>> errors(chunks.size());
  // A lone chunk runs on the caller's thread, so it takes that thread's liveness and pace.
  const bool here = chunks.size() == 1;
  const auto task = [&](std::size_t c) {
    UnitPace pace(control_, chunks[c].first, here);
    Liveness& live = here ? control_.driver_thread() : control_.any_thread();
    // Each task writes only its own element, so the vector needs no lock.
    if (auto done = work(c, chunks[c], live, pace); !done) errors[c] = std::move(done.error());
    pace.hand_over(chunks[c].end);
  };
  if (here)
    task(0);
  else
    runner_.run(chunks.size(), task, [this] { (void)control_.report(); });
  return outcome(errors);
}

}  // namespace velisk::pass

namespace velisk::pass {

Status<PassError> Driver::fill(const std::vector<Chunk>& chunks, const Phase& phase, const ChunkWork<NoParts>& work) {
  if (chunks.size() <= 1) {
    NoParts none;
    return issue<NoParts>(chunks, phase, work, none, nullptr);
  }
  control_.begin(phase, 1);
  NoParts none;
  const ChunkAppend<NoParts> no_append;
  // Without writing, the run takes one step more than it has waves: 5 waves take 6 steps, not 8.
  return Waves<NoParts>(*this, chunks, work, none, no_append, false).run();
}

}  // namespace velisk::pass
