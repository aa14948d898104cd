#pragma once
// What the recording of a chunk learnt of its plain records, for its writing:
// a record whose output is its text with some cells replaced by the table's
// answers and some columns removed, and nothing else to note, is written
// again from its plan without being cut, checked and rebuilt a second time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velisk::pass {

struct RecordPlans {
  // A call of a rule to the table, in the order the record makes them.
  struct Call {
    std::uint32_t cell_start = 0;  // the cell's span in the record
    std::uint32_t cell_end = 0;
    std::uint16_t rule = 0;  // among the run's active rules
    bool written = false;    // its answer takes the cell (else the call only counts)
  };
  struct Span {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  struct Plan {
    std::uint32_t id = 0;  // the record's index
    std::uint32_t calls_end = 0;
    std::uint32_t deletions_end = 0;
    std::uint32_t columns_deleted = 0;
  };

  std::vector<Plan> plans;
  std::vector<Call> calls;
  std::vector<Span> deletions;  // the removed columns' spans, in order
  std::size_t next = 0;         // the next plan to read

  void clear() {
    plans.clear();
    calls.clear();
    deletions.clear();
    next = 0;
  }
  // The plan of record `id` when it is the next one, else null.
  const Plan* take(std::uint32_t id) {
    if (next == plans.size() || plans[next].id != id) return nullptr;
    return &plans[next++];
  }
  std::uint32_t calls_start(const Plan& p) const { return &p == plans.data() ? 0 : (&p - 1)->calls_end; }
  std::uint32_t deletions_start(const Plan& p) const { return &p == plans.data() ? 0 : (&p - 1)->deletions_end; }
};

}  // namespace velisk::pass
