#include "app/restore_cache.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "app/memory_return.h"
#include "app/thread_runner.h"

namespace velisk {
namespace {

constexpr std::size_t kThreadsFromEntries = 50'000;

}  // namespace

std::shared_ptr<const reid::RestoreIndex> RestoreCache::index_for(std::uint64_t changes, const TableEntries& entries) {
  const std::lock_guard lock(mutex_);
  if (index_ && changes_ == changes && entry_count_ == entries.size()) return index_;
  // The old index goes first, so that two never take memory side by side
  // (a restoring still holding it keeps it alive until it ends).
  index_.reset();
  // The searches of a large table take seconds to build: they are built side by side.
  std::optional<ThreadRunner> runner;
  if (entries.size() >= kThreadsFromEntries) runner.emplace(std::min<std::size_t>(4, ThreadRunner::machine_threads()));
  auto built = std::make_shared<const reid::RestoreIndex>(
      reid::RestoreIndex::build(entries,
                                runner ? static_cast<engine::TaskRunner&>(*runner) : engine::sequential_runner()));
  changes_ = changes;
  entry_count_ = entries.size();
  index_ = built;
  return built;
}

void RestoreCache::drop() {
  {
    std::shared_ptr<const reid::RestoreIndex> gone;
    {
      const std::lock_guard lock(mutex_);
      gone.swap(index_);
    }
  }
  // The table went with the index: neither is built again until a run or a restoring.
  return_idle_memory();
}

}  // namespace velisk
