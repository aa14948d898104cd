#pragma once
// The one shared record of the native core, reached by every command through a
// counted reference. No code path holds two of its locks at once, but for the
// resolve lock, which is taken first and under which the others are taken one
// at a time.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/guarded.h"
#include "app/path_admission.h"
#include "app/restore_cache.h"
#include "core/mapping/mapping_table.h"

namespace velisk {

struct Document;
struct StoredResult;

// The table together with its change counter: every operation that changes or
// replaces the shared table increments it in the same locked section, so a run
// working on a copy can tell whether the table moved under it.
struct TableState {
  explicit TableState(const Seed& seed) : table(seed) {}
  MappingTable table;
  std::uint64_t changes = 0;
  // The first this many entries are in a file the user saved or opened. The
  // table only grows between a reset and an import, which set it anew, so the
  // entries past it are those that quitting would lose.
  std::size_t saved_entries = 0;
};

// The text of the latest restoring, kept under its id so that copying or
// saving it names the id instead of sending the text back; id 0 before the first.
struct RestoredText {
  std::uint32_t id = 0;
  std::shared_ptr<const std::string> text{};
};

struct AppState {
  explicit AppState(const Seed& seed) : table(seed) {}

  Guarded<TableState> table;
  Guarded<std::map<std::uint32_t, std::shared_ptr<const Document>>> documents;
  Guarded<std::map<std::uint32_t, std::shared_ptr<const StoredResult>>> results;
  Guarded<RestoredText> restored;
  RestoreCache restore_cache;  // its own lock, never taken with another
  Guarded<AllowedPaths> paths;
  // One decision on a result at a time, from its look-up to its storing: a
  // second decision starts from the record the first one stored.
  std::mutex resolving;
  std::atomic<std::uint32_t> next_id{0};
  std::atomic<bool> cancel{false};

  // Documents, results and restorings share one counter, so their ids never meet; the first is 1.
  std::uint32_t new_id() { return next_id.fetch_add(1) + 1; }
};

}  // namespace velisk
