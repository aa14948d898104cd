#pragma once
// The answer of a job that could not have the memory it needed, the words the
// core's own searches use for it.
#include "app/app_error.h"
#include "app/guarded.h"

namespace velisk {

inline AppError no_memory_error() { return AppError::other(kNoMemoryText); }

}  // namespace velisk
