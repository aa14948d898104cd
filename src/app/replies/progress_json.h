#pragma once
// A run's progress message as the page's onProgress channel carries it.
#include <string>

#include "core/engine/progress.h"

namespace velisk::replies {

// {"done":…,"total":…}
std::string progress_json(engine::ProgressEvent event);

}  // namespace velisk::replies
