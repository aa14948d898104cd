#pragma once
#include "platform/framework.h"

namespace velisk {

// Assembles the application on the framework and runs its event loop; returns
// the process's exit code.
int run(platform::Framework& framework);

}  // namespace velisk
