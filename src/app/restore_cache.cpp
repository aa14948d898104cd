#include "app/restore_cache.h"

namespace velisk {

std::shared_ptr<const reid::RestoreIndex> RestoreCache::index_for(std::uint64_t changes,
                                                                  const TableEntries& entries) {
  const std::lock_guard lock(mutex_);
  if (index_ && changes_ == changes && entry_count_ == entries.size()) return index_;
  // The old index goes first, so that two never take memory side by side
  // (a restoring still holding it keeps it alive until it ends).
  index_.reset();
  auto built = std::make_shared<const reid::RestoreIndex>(reid::RestoreIndex::build(entries));
  changes_ = changes;
  entry_count_ = entries.size();
  index_ = built;
  return built;
}

void RestoreCache::drop() {
  std::shared_ptr<const reid::RestoreIndex> gone;
  {
    const std::lock_guard lock(mutex_);
    gone.swap(index_);
  }
}

}  // namespace velisk
