/*
 * Finds a stored result by its id and tells whether an open decision holds its text back. The two
 * steps are separate, so a command can look up a pending result without being refused.
 */
#include "app/result_lookup.h"

namespace velisk {

Result<SharedResult, AppError> find_result(AppState& state, std::uint32_t id) {
  auto results = state.results.lock();
  if (!results) return Err{std::move(results.error())};
  const auto it = (*results)->find(id);
  // An entry that holds a null pointer counts as not found, so a caller can use the record without
  // a check.
  if (it == (*results)->end() || !it->second) return Err{AppError(ErrorCode::notFound)};
  return it->second;
}

Status<AppError> refuse_pending(const StoredResult& result) {
  switch (result.pending()) {
    case engine::PendingQuestion::Irregular: return Err{AppError(ErrorCode::irregularPending)};
    case engine::PendingQuestion::Unrecognized: return Err{AppError(ErrorCode::unrecognizedPending)};
    case engine::PendingQuestion::None: break;
  }
  return ok_unit;
}

}  // namespace velisk
