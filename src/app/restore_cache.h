#pragma once
// The restore index of the shared table, kept between restorings: built again
// only once the table's change counter (or its size) moved. The index holds
// no original value, so keeping it keeps no secret that the table let go.
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/mapping/mapping_table.h"
#include "core/reid/restore_index.h"

namespace velisk {

class RestoreCache {
 public:
  // The index of `entries`, a copy of the table's entries taken at change
  // count `changes`: the one kept, or one built now in its place. Restorings
  // that ask at once for one table wait for a single build; the index given
  // stays valid for as long as it is held, whatever replaces it here.
  std::shared_ptr<const reid::RestoreIndex> index_for(std::uint64_t changes, const TableEntries& entries);
  // Lets the index go, for a table emptied, and gives the memory freed back
  // to the system: it is not kept for a table that is gone.
  void drop();

 private:
  std::mutex mutex_;
  std::uint64_t changes_ = 0;  // guarded by mutex_, like the two below
  std::size_t entry_count_ = 0;
  std::shared_ptr<const reid::RestoreIndex> index_;
};

}  // namespace velisk
