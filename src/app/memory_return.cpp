#include "app/memory_return.h"

#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>

#include <cstring>
#endif

#include "app/run_threads.h"
#include "core/memory/big_blocks.h"
#include "core/memory/free_pages.h"
#include "core/pseudonyms/octet_table_cache.h"

namespace velisk {
namespace {

#if defined(__GLIBC__)
// One malloc arena for the whole process. Each thread that allocates would
// otherwise get an arena of its own, and malloc_trim gives back the free
// pages inside an arena but not the free top of any arena but the first,
// which the core's trim threshold lets grow to 64 MiB: on eight threads a
// session stayed at 1.6 times the size of a session on one, and did not
// come down once its documents and table were gone. With one arena it stays
// within 1.2 times, and no run measured slower (the threads' own caches
// serve most small allocations without the arena's lock). A setting of
// malloc's own made in the environment is left as it is.
struct OneArena {
  OneArena() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr ||
        (tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr))
      return;
    (void)::mallopt(M_ARENA_MAX, 1);
  }
};
const OneArena one_arena;
#endif

// What a thread keeps for the runs of one table as long as it lives.
void drop_thread_caches() noexcept { OctetTableCache::drop_for_this_thread(); }

void give_back_all() noexcept {
  memory::release_kept_big_blocks();
  return_run_memory();
}

}  // namespace

void return_run_memory() noexcept { memory::return_free_heap_pages(); }

void return_idle_memory() noexcept {
  // The run threads' caches go first: the blocks they held are then among
  // those given back. On eight threads they were a third of what a session
  // kept once its table was reset.
  try {
    RunThreads::shared().each_thread(drop_thread_caches, give_back_all);
  } catch (...) {  // the pool's lock failed: what this thread can give back goes
    drop_thread_caches();
    give_back_all();
  }
}

}  // namespace velisk
