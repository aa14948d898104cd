#pragma once
// The field paths of a JSON document, for the per-field mode choices.
#include "app/command.h"

namespace velisk::commands {

// async: {id} → {fields: array of JsonFieldInfo, at most engine::kFieldListLimit; truncated}
void json_fields(CommandContext& ctx, const platform::Call& call, Reply& reply);

}  // namespace velisk::commands
