#pragma once
// The look-up every command on a result begins with, and the refusal of a
// result whose text may not leave while a decision on it is open.
#include <cstdint>
#include <memory>

#include "app/app_error.h"
#include "app/app_state.h"
#include "app/stored_result.h"
#include "core/result.h"

namespace velisk {

using SharedResult = std::shared_ptr<const StoredResult>;

// The record stored under `id`, shared: it stays readable as it is even when
// a decision replaces the map entry meanwhile. `notFound` when there is none.
// The results lock is held for the look-up alone.
Result<SharedResult, AppError> find_result(AppState& state, std::uint32_t id);

// `irregularPending` while the irregular lines await a decision, else
// `unrecognizedPending` while the unrecognised cells do.
Status<AppError> refuse_pending(const StoredResult& result);

}  // namespace velisk
