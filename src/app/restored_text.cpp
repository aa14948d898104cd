#include "app/restored_text.h"

#include <utility>

namespace velisk {

Status<AppError> hold_restored_text(AppState& state, std::uint32_t id, std::string text) {
  // Made before the lock: a long text is not copied while others wait.
  return hold_restored_text(state, id, std::make_shared<const std::string>(std::move(text)));
}

Status<AppError> hold_restored_text(AppState& state, std::uint32_t id, SharedText shared) {
  auto held = state.restored.lock();
  if (!held) return Err{std::move(held.error())};
  if ((*held)->id > id) return ok_unit;
  (*held)->id = id;
  // The text given up is freed once the lock is left, `shared` going after `held`.
  (*held)->text.swap(shared);
  return ok_unit;
}

Result<SharedText, AppError> find_restored_text(AppState& state, std::uint32_t id) {
  auto held = state.restored.lock();
  if (!held) return Err{std::move(held.error())};
  if (id == 0 || (*held)->id != id || !(*held)->text) return Err{AppError(ErrorCode::notFound)};
  return (*held)->text;
}

}  // namespace velisk
