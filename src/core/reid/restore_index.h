#pragma once
// What restoring needs from a table, prepared once and used by any number of
// restorings, at once if need be: the replacements by kind, the searches
// built over them, the numbering prefixes compiled.
//
// It holds no original value. A replacement names the entry that brings it,
// and each restoring reads the original from the entries it is given, which
// must be the ones the index was built from: a change to the table calls for
// another index, and the index kept outlives no secret of the table.
#include <cstddef>
#include <memory>
#include <span>
#include <utility>

#include "core/engine/task_runner.h"
#include "core/mapping/mapping_table.h"

namespace velisk::reid {

struct RestoreParts;

class RestoreIndex {
 public:
  // The searches are built side by side on the runner's threads.
  static RestoreIndex build(const TableEntries& entries, engine::TaskRunner& runner = engine::sequential_runner());
  static RestoreIndex build(std::span<const TableEntry> entries,
                            engine::TaskRunner& runner = engine::sequential_runner());

  // The number of entries it was built from.
  std::size_t entry_count() const;
  const RestoreParts& parts() const { return *parts_; }

 private:
  explicit RestoreIndex(std::shared_ptr<const RestoreParts> parts) : parts_(std::move(parts)) {}
  std::shared_ptr<const RestoreParts> parts_;
};

}  // namespace velisk::reid
