#include "platform/posix/no_core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace velisk::platform {

bool disable_core_dumps() noexcept {
  // The limit is inherited by the processes started from here; the flag also
  // keeps the crash collector and a debugger of the same user away.
  const rlimit none{0, 0};
  const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
  const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return limited && undumpable;
}

}  // namespace velisk::platform
