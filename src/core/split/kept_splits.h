#pragma once
// The cuts of a run of records, kept compactly to be read back in the same
// order: records cut once by a first look at them are handed their cells
// again without being cut a second time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/split/split_line.h"

namespace velisk::split {

class KeptSplits {
 public:
  // Forgets every cut; the room is kept for the next run of records.
  void clear() {
    words_.clear();
    at_ = 0;
    last_ = 0;
  }
  // Reads from the first cut kept again.
  void rewind() { at_ = 0; }

  // Keeps the cut of record `id`, `record_size` bytes long. A record too long
  // for the compact offsets is not kept: it is cut again.
  void keep(std::uint32_t id, std::uint64_t record_size, const LineSplit& split);
  // Drops the cut of record `id` when it is the last one kept.
  void forget(std::uint32_t id) {
    if (last_ < words_.size() && words_[last_] == id) words_.resize(last_);
  }
  // Fills `out` with the next cut kept when it is record `id`'s; else false,
  // and the record is to be cut afresh.
  bool take(std::uint32_t id, LineSplit& out);

 private:
  // Per record: its id, its cell count with the open quote in the top bit,
  // then each cell's start and end. A separator is the bytes between two cells.
  std::vector<std::uint32_t> words_;
  std::size_t at_ = 0;
  std::size_t last_ = 0;  // where the last cut kept starts
};

}  // namespace velisk::split
