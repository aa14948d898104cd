#pragma once
// The restored text held in AppState.restored: the restoring command keeps it,
// the copy and the save of the restoring view read it back by its id.
#include <cstdint>
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/app_state.h"
#include "core/result.h"

namespace velisk {

using SharedText = std::shared_ptr<const std::string>;

// Keeps `text` as the restoring `id`, in place of the one held, unless that
// one came from a later call (a larger id): the page shows the reply of its
// latest call only.
Status<AppError> hold_restored_text(AppState& state, std::uint32_t id, std::string text);
// The same with a text shared with its reply.
Status<AppError> hold_restored_text(AppState& state, std::uint32_t id, SharedText text);

// The text of restoring `id`, shared: `notFound` unless it is the one held,
// as a result id is answered once its result is gone.
Result<SharedText, AppError> find_restored_text(AppState& state, std::uint32_t id);

}  // namespace velisk
