#include "app/memory_return.h"

#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/memory/big_blocks.h"

namespace velisk {

void return_run_memory() noexcept {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

void return_idle_memory() noexcept {
  memory::release_kept_big_blocks();
  return_run_memory();
}

}  // namespace velisk
